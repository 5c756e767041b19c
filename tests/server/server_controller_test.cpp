// The user-data synchronisation's version rule and the cash-out request, on the real
// profile and save files with a scripted web client.
#include "server/server_controller.h"

#include <gtest/gtest.h>

#include "data/data_fixture.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "server/earnings_queue.h"
#include "server/net_manager.h"
#include "server/scripted_web_client.h"

namespace jollop::server {
namespace {

class SyncTest : public jollop::testing::DataWorld {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    jollop::testing::UseWebClient(&web);
    profile = &Start().MainProfile();  // version 4, 500 coins, 12.5 dollars, Facebook id "fb-1"
    engine::Node& root = h.host().CreateNode("OrraFramework");
    net = &root.AddComponent<NetManager>();
    net->authUrl = "https://game.test/metrix/auth";
    net->jobUrl = "https://game.test/metrix/knife";
    NetManager::key = "0123456789abcdefg";
    controller = &root.AddComponent<ServerController>();
    h.StepFrame();
  }
  void TearDown() override {
    NetManager::key.clear();
    DataWorld::TearDown();
  }

  // Runs a synchronisation whose authentication the server answers with `answer`.
  void Sync(const UserData& answer) {
    controller->SynchroUserData([this] { ++callbacks; });
    ASSERT_EQ(web.sent.back().body.find(R"("FacebookId":"fb-1")") != std::string::npos, true);
    web.AnswerBody(Msg::Write(answer), "access-1");
  }

  engine::HeadlessHost h{{1080, 1920, ""}};
  jollop::testing::ScriptedWebClient web;
  data::Profile* profile = nullptr;
  NetManager* net = nullptr;
  ServerController* controller = nullptr;
  int callbacks = 0;
};

TEST_F(SyncTest, AnEqualServerVersionAfterTheIdIsSavedLetsTheLocalCopyUpload) {
  ASSERT_EQ(profile->Version(), 4);
  UserData server;
  server.UserId = "u-42";
  server.Version = 5;
  server.Coin = 500;  // the server's balances are the game's: nothing to adopt
  server.Dollar = 12.5f;
  Sync(server);
  EXPECT_EQ(profile->UserId(), "u-42");
  EXPECT_EQ(profile->Version(), 5);
  ASSERT_EQ(web.sent.size(), 3u);  // the upload, then the (empty) earnings
  const auto upload = std::get<UserData>(Msg::Parse(web.sent[1].body));
  EXPECT_EQ(upload.UserId, "u-42");
  EXPECT_EQ(upload.Version, 5);
  EXPECT_EQ(upload.Coin, 500);
  EXPECT_FLOAT_EQ(upload.Dollar, 12.5f);
  EXPECT_EQ(upload.UserName, "Anna");
  EXPECT_EQ(upload.GameData, data::GameData::Instance().ReadStorageJson());
  EXPECT_EQ(web.sent[1].headers[1].second, "access-1");
  EXPECT_EQ(callbacks, 1);
  web.AnswerBody(R"({"name":"ResultCode","Code":"1005"})");  // taken without action
  EXPECT_EQ(callbacks, 1);
}

TEST_F(SyncTest, ANewerServerCopyWithoutGameDataChangesOnlyTheUserId) {
  profile->SetVersion(4);  // saved: version 5
  UserData server;
  server.UserId = "u-9";
  server.Version = 9;
  server.Coin = 500;
  server.Dollar = 12.5f;
  server.GameData = "";
  Sync(server);
  EXPECT_EQ(profile->UserId(), "u-9");
  EXPECT_EQ(profile->Version(), 6);
  EXPECT_EQ(profile->Coin(), 500);
  ASSERT_EQ(web.sent.size(), 2u);  // nothing uploaded, only the earnings
  EXPECT_TRUE(std::holds_alternative<EarningsData>(Msg::Parse(web.sent[1].body)));
  EXPECT_EQ(callbacks, 1);
}

TEST_F(SyncTest, ANewerServerCopyWithGameDataIsImported) {
  data::GameData& game = data::GameData::Instance();
  const std::string local = game.ReadStorageJson();
  profile->SetCoin(77);
  const std::string withCoins = game.ReadStorageJson();
  profile->SetCoin(500);
  UserData server;
  server.UserId = "u-1";
  server.Version = 50;
  server.Coin = 77;
  server.Dollar = 12.5f;
  server.GameData = withCoins;
  Sync(server);
  EXPECT_EQ(profile->Coin(), 77);
  EXPECT_EQ(web.sent.size(), 2u);  // the earnings only
  EXPECT_NE(local, game.ReadStorageJson());
}

TEST_F(SyncTest, AFailedAuthenticationNeverCallsBack) {
  controller->SynchroUserData([this] { ++callbacks; });
  web.Fail(platform::WebResponse::Result::ConnectionError);
  controller->SynchroUserData([this] { ++callbacks; });
  web.AnswerBody(R"({"name":"ResultCode","Code":"1003"})");
  EXPECT_EQ(callbacks, 0);
}

TEST_F(SyncTest, CashOutSendsTheProfilesIdAndAdsCountWithTheTypeAndEmail) {
  profile->SetUserId("u-7");
  profile->SetAdsCount(12);
  net->token = "access-1";
  const std::string id = controller->SendCashOutMsg(3, "anna@example.com");
  ASSERT_EQ(web.sent.size(), 1u);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(web.sent[0].body,
            R"({"name":"CashOutData","UserId":"u-7","CashOutType":3,"Email":"anna@example.com","AdsCount":12,)"
            R"("GameId":"com.jollop.game","RequestId":")" + id + R"("})");
}

TEST_F(SyncTest, ACashOutRetriedAfterALostAnswerKeepsItsRequestIdUntilTheServerAnswers) {
  profile->SetUserId("u-7");
  net->token = "access-1";
  const std::string first = controller->SendCashOutMsg(0, "anna@example.com");
  web.Fail(platform::WebResponse::Result::ConnectionError);  // the answer is lost
  EXPECT_EQ(controller->PendingCashOutId(), first);
  // The id is kept in the preferences, so it survives a restart of the game.
  EXPECT_NE(platform::Prefs().GetString(ServerController::kPendingCashOutKey).find(first), std::string::npos);
  EXPECT_EQ(controller->SendCashOutMsg(0, "anna@example.com"), first);  // the retry
  ResultCode answer;
  answer.Code = "1005";
  answer.RequestId = first;
  web.AnswerBody(Msg::Write(answer));
  EXPECT_EQ(controller->PendingCashOutId(), "");
  // The next request, even for the same card and address, is a new one.
  const std::string second = controller->SendCashOutMsg(0, "anna@example.com");
  EXPECT_NE(second, first);
  // Another card or address while one waits is another request too.
  EXPECT_NE(controller->SendCashOutMsg(1, "anna@example.com"), second);
}

TEST_F(SyncTest, TheGameAdoptsTheServersBalancePlusWhatItHasNotSentAndSaysSo) {
  EarningsQueue::Instance().Expect("level", 3, 2);
  EarningsQueue::Instance().Earned(40, 0);  // earned offline, not yet sent
  UserData server;
  server.UserId = "u-1";
  server.Version = 1;
  server.Coin = 300;  // the server corrected the game's 540
  server.Dollar = 2.5f;
  Sync(server);
  EXPECT_EQ(profile->Coin(), 340);
  EXPECT_FLOAT_EQ(profile->Dollar(), 2.5f);
  EXPECT_EQ(host.toasts.back(), ServerController::BalanceNotice(340, 2.5f));
  // The upload carries the adopted balance and the earnings carry the queue.
  ASSERT_EQ(web.sent.size(), 3u);
  EXPECT_EQ(std::get<UserData>(Msg::Parse(web.sent[1].body)).Coin, 340);
  const auto earnings = std::get<EarningsData>(Msg::Parse(web.sent[2].body));
  const auto records = nlohmann::json::parse(*earnings.Earnings);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["Kind"], "level");
  EXPECT_EQ(records[0]["Level"], 3);
  EXPECT_EQ(records[0]["Coin"], 40);

  // The server credits the record: the queue forgets it and the balance is the server's.
  web.AnswerBody(R"({"name":"ResultCode","Code":"1005"})");
  BalanceData balance;
  balance.UserId = "u-1";
  balance.Coin = 340;
  balance.Dollar = 2.5f;
  balance.Done = nlohmann::json::array({records[0]["Id"]}).dump();
  const std::size_t toasts = host.toasts.size();
  web.AnswerBody(Msg::Write(balance));
  EXPECT_TRUE(EarningsQueue::Instance().Pending().empty());
  EXPECT_EQ(profile->Coin(), 340);
  EXPECT_EQ(host.toasts.size(), toasts);  // nothing changed, nothing said
}

TEST_F(SyncTest, DisablingTheControllerTakesItsHandlersOff) {
  EXPECT_EQ(net->HandlerCount(ResultCode::kName), 1u);
  EXPECT_EQ(net->HandlerCount(UserData::kName), 1u);
  controller->set_enabled(false);
  h.StepFrame();
  EXPECT_EQ(net->HandlerCount(ResultCode::kName), 0u);
  EXPECT_EQ(net->HandlerCount(UserData::kName), 0u);
}

}  // namespace
}  // namespace jollop::server
