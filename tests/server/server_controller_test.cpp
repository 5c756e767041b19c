// The user-data synchronisation's version rule and the cash-out request, on the real
// profile and save files with a scripted web client.
#include "server/server_controller.h"

#include <gtest/gtest.h>

#include "data/data_fixture.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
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
  Sync(server);
  EXPECT_EQ(profile->UserId(), "u-42");
  EXPECT_EQ(profile->Version(), 5);
  ASSERT_EQ(web.sent.size(), 2u);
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
  server.Coin = 1;
  server.GameData = "";
  Sync(server);
  EXPECT_EQ(profile->UserId(), "u-9");
  EXPECT_EQ(profile->Version(), 6);
  EXPECT_EQ(profile->Coin(), 500);
  EXPECT_EQ(web.sent.size(), 1u);  // nothing uploaded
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
  server.GameData = withCoins;
  Sync(server);
  EXPECT_EQ(profile->Coin(), 77);
  EXPECT_EQ(web.sent.size(), 1u);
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
  controller->SendCashOutMsg(3, "anna@example.com");
  ASSERT_EQ(web.sent.size(), 1u);
  EXPECT_EQ(web.sent[0].body,
            R"({"name":"CashOutData","UserId":"u-7","CashOutType":3,"Email":"anna@example.com","AdsCount":12,)"
            R"("GameId":"com.jollop.game"})");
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
