// The game's protocol client on a scripted web client: exact request bodies and headers,
// the signed authentication, the handler chain, the local result codes and the token.
#include "server/net_manager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "data/data_fixture.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "server/scripted_web_client.h"
#include "server/time_manager.h"

namespace jollop::server {
namespace {

using platform::WebResponse;

// Runs a NetManager component against a scripted web client: requests collect in web.sent, and a
// test delivers the answer itself with AnswerBody or Fail, so no network or waiting is involved.
class NetManagerTest : public jollop::testing::DataWorld {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    jollop::testing::UseWebClient(&web);
    net = &h.host().CreateNode("OrraFramework").AddComponent<NetManager>();
    net->authUrl = "https://game.test/metrix/auth";
    net->jobUrl = "https://game.test/metrix/knife";
    // The key is static and outlives the component, which is why TearDown clears it. It has the 17
    // characters that ValidSigningKey asks for.
    NetManager::key = "0123456789abcdefg";
  }
  void TearDown() override {
    NetManager::key.clear();
    DataWorld::TearDown();
  }

  // Every "ResultCode" delivered, tagged with the handler that saw it.
  void RecordCodes(const char* tag, const void* receiver) {
    // The receiver's address is the handler's identity, which RemoveHandler later matches. An
    // absent code is recorded as "null", so it cannot be mistaken for an empty one.
    net->AddHandler(ResultCode::kName, ServerToClientHandler::Make(receiver, nullptr, [this, tag](const Message& m) {
      codes.push_back(std::string(tag) + ":" + std::get<ResultCode>(m).Code.value_or("null"));
    }));
  }

  engine::HeadlessHost h{{1080, 1920, ""}};
  jollop::testing::ScriptedWebClient web;
  NetManager* net = nullptr;
  std::vector<std::string> codes;
};

TEST_F(NetManagerTest, AuthRequestHasItsMembersInOrderAndASignatureOverTheExactBody) {
  net->deviceId = "dev";
  net->gameId = "com.jollop.game";
  // A fixed clock makes the signed time predictable; the nonce stays random and has to be read
  // back from the body.
  net->clock = [] { return std::int64_t{1766000000}; };
  net->Auth("fb-1");
  ASSERT_EQ(web.sent.size(), 1u);
  const auto& request = web.sent[0];
  // The members in order, then the signed time and a fresh 32-digit nonce.
  const std::string legacy = R"({"name":"AuthRequest","DeviceId":"dev","FacebookId":"fb-1","GameId":"com.jollop.game","Table":"jollop")";
  const std::string body = request.body;
  EXPECT_EQ(body.substr(0, legacy.size()), legacy);
  const auto parsed = std::get<AuthRequest>(Msg::Parse(body));
  // Stops the test here if the nonce is absent, since the lines below dereference it.
  ASSERT_TRUE(parsed.Nonce.has_value());
  EXPECT_EQ(parsed.Nonce->size(), 32u);
  EXPECT_EQ(body.substr(legacy.size()), R"(,"Time":1766000000,"Nonce":")" + *parsed.Nonce + R"("})");
  EXPECT_EQ(request.url, "https://game.test/metrix/auth");
  EXPECT_EQ(request.timeoutSeconds, 30.0);
  // The signature is two nested MD5 sums: the body, a slash and the key are hashed first, then the
  // key, a slash and that digest. It covers the bytes as sent, so even a change in member order
  // would give another token.
  const std::string inner = data::Utility::Md5Sum(body + "/0123456789abcdefg");
  const std::string token = data::Utility::Md5Sum("0123456789abcdefg/" + inner);
  EXPECT_EQ(request.headers,
            (platform::HeaderList{{"Content-Type", "application/json;charset=utf-8"}, {"Token", token}}));

  // Any member that changes changes the signature.
  net->Auth("fb-2");
  net->deviceId = "dev2";
  net->Auth("fb-1");
  // The comparison above fixes the header order, so index 1 is the token.
  const auto tokenOf = [](const platform::WebRequest& r) { return r.headers[1].second; };
  EXPECT_NE(tokenOf(web.sent[1]), token);
  EXPECT_NE(tokenOf(web.sent[2]), token);
  EXPECT_NE(tokenOf(web.sent[1]), tokenOf(web.sent[2]));
  // Every request has its own nonce, so no two are alike.
  EXPECT_NE(std::get<AuthRequest>(Msg::Parse(web.sent[1].body)).Nonce, parsed.Nonce);
}

TEST_F(NetManagerTest, TheSignInTimeIsTheServersOnceKnownElseTheDevicesUnixTime) {
  const auto timeOf = [](const platform::WebRequest& r) { return *std::get<AuthRequest>(Msg::Parse(r.body)).Time; };
  net->Auth("fb-1");
  const auto device = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // The 5 seconds allow for the time that passes between the request and this reading of the
  // clock.
  EXPECT_NEAR(static_cast<double>(timeOf(web.sent.back())), static_cast<double>(device), 5);
  web.Fail(WebResponse::Result::ConnectionError);  // that sign-in ends here
  // A device clock an hour off does not matter once the server's time has been fetched.
  TimeManager& time = TimeManager::Instance();
  // The running clock stands still at 2 seconds, which makes the expected sign-in time exact: the
  // fetched 1700000000 plus 2.
  time.SetRunningClock([] { return 2.0; });
  time.SetTimeUrl("https://game.test/times.php");
  time.Init(web);
  // The line break after the number must not stop it from being read.
  web.AnswerBody("1700000000\n");
  ASSERT_TRUE(time.UsesServerTime());
  net->Auth("fb-1");
  EXPECT_EQ(timeOf(web.sent.back()), 1700000000 + 2);
}

TEST_F(NetManagerTest, RecordsWriteEveryMemberInOrderWithNullForAbsentTexts) {
  UserData data;
  data.UserId = "u1";
  data.Version = 5;
  data.Coin = 7;
  // 99.9f must be written as 99.9; widened plainly to double it would come out as
  // 99.9000015258789.
  data.Dollar = 99.9f;
  // Texts that were never set are written as null instead of being left out, so the member list
  // stays the same for any content.
  EXPECT_EQ(Msg::Write(data),
            R"({"name":"UserData","UserId":"u1","Version":5,"Table":"jollop","Coin":7,"Dollar":99.9,"Ads":0,)"
            R"("UserName":null,"Avatar":null,"GameData":null})");
  CashOutData cash;
  cash.CashOutType = 3;
  EXPECT_EQ(Msg::Write(cash),
            R"({"name":"CashOutData","UserId":null,"CashOutType":3,"Email":null,"AdsCount":0,"GameId":null})");
  EXPECT_EQ(Msg::Write(RequestCode{}), R"({"name":"RequestCode","UserId":null,"Code":null})");
}

TEST_F(NetManagerTest, NothingIsSentToTheJobAddressWithoutAnAccessToken) {
  // No sign-in has been answered yet, so the token is still empty. The message is dropped with a
  // log line and is not kept for later: nothing reaches the web client.
  net->SendMessage(ResultCode{});
  EXPECT_TRUE(web.sent.empty());
  EXPECT_TRUE(log.lines.back().find("no access token") != std::string::npos) << log.lines.back();
}

TEST_F(NetManagerTest, TheTokenComesFromResponsesThatCarryOneAndIsSentWithEveryJob) {
  net->Auth("");
  // The second argument is the response's Token header, which the manager stores for later jobs.
  web.AnswerBody(R"({"name":"RequestCode","UserId":"u","Code":"1"})", "tok-1");
  EXPECT_EQ(net->token, "tok-1");
  net->SendMessage(ResultCode{});
  web.AnswerBody(R"({"name":"ResultCode","Code":"1005"})");  // no Token header: kept
  EXPECT_EQ(net->token, "tok-1");
  net->SendMessage(ResultCode{});
  // One sign-in and two jobs. The last job follows the answer without a token, so its header shows
  // that the earlier token is still in use.
  ASSERT_EQ(web.sent.size(), 3u);
  EXPECT_EQ(web.sent[2].url, "https://game.test/metrix/knife");
  EXPECT_EQ(web.sent[2].headers[1], (std::pair<std::string, std::string>{"Token", "tok-1"}));
}

TEST_F(NetManagerTest, ResponsesBecomeTheDocumentedCodesForEveryResultCodeHandlerInOrder) {
  // Two variables give two distinct addresses, so both handlers stay registered under the same
  // message name.
  int a = 0, b = 0;
  RecordCodes("first", &a);
  RecordCodes("second", &b);
  struct Case {
    std::function<void(jollop::testing::ScriptedWebClient&)> answer;
    std::vector<std::string> expected;
  };
  // A lost connection gives 1000 and an HTTP error status 1001. Text that is not JSON, an array
  // instead of an object, and a Code that is a number instead of a text all give 1009. A
  // well-formed message with an unknown name reaches no handler, and a code sent by the server is
  // passed on unchanged.
  const std::vector<Case> cases = {
      {[](auto& w) { w.Fail(WebResponse::Result::ConnectionError); }, {"first:1000", "second:1000"}},
      {[](auto& w) { w.Fail(WebResponse::Result::ProtocolError, 503); }, {"first:1001", "second:1001"}},
      {[](auto& w) { w.AnswerBody("<html>not json</html>"); }, {"first:1009", "second:1009"}},
      {[](auto& w) { w.AnswerBody(R"(["name"])"); }, {"first:1009", "second:1009"}},
      {[](auto& w) { w.AnswerBody(R"({"name":"ResultCode","Code":5})"); }, {"first:1009", "second:1009"}},
      {[](auto& w) { w.AnswerBody(R"({"name":"Unknown"})"); }, {}},
      {[](auto& w) { w.AnswerBody(R"({"name":"ResultCode","Code":"1006"})"); }, {"first:1006", "second:1006"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    codes.clear();
    // Each case needs a new request for its scripted answer.
    net->Auth("");
    cases[i].answer(web);
    EXPECT_EQ(codes, cases[i].expected) << "case " << i;
  }
}

TEST_F(NetManagerTest, AFailingHandlerBecomes1009AndRemovalTakesOnlyThatHandler) {
  int a = 0, thrower = 0;
  RecordCodes("kept", &a);
  // The exception must not escape from the delivery of the response. It is turned into a
  // ResultCode message, which the handler registered above receives as 1009.
  net->AddHandler(UserData::kName, ServerToClientHandler::Make(&thrower, nullptr, [](const Message&) {
    throw std::runtime_error("handler failed");
  }));
  net->Auth("");
  web.AnswerBody(R"({"name":"UserData","UserId":"u","Version":1})");
  EXPECT_EQ(codes, (std::vector<std::string>{"kept:1009"}));

  // Removal matches the receiver and not the callback, so a handler made with an empty function is
  // enough to find the registered one.
  net->RemoveHandler(UserData::kName, ServerToClientHandler::Make(&thrower, nullptr, {}));
  EXPECT_EQ(net->HandlerCount(UserData::kName), 0u);
  net->RemoveHandler("NeverRegistered", ServerToClientHandler::Make(&thrower, nullptr, {}));  // ignored
  net->RemoveHandler(ResultCode::kName, ServerToClientHandler::Make(&thrower, nullptr, {}));  // not that receiver
  EXPECT_EQ(net->HandlerCount(ResultCode::kName), 1u);
  net->RemoveHandler(ResultCode::kName, ServerToClientHandler::Make(&a, nullptr, {}));
  codes.clear();
  net->Auth("");
  // With the last handler gone, the failure has nobody to report to and must pass without effect.
  web.Fail(WebResponse::Result::ConnectionError);
  EXPECT_TRUE(codes.empty());
}

TEST(ServerSettingsTest, AddressesKeepAGivenSchemeAndTheKeyMustBeSeventeenPrintableCharacters) {
  // A bare host gets https in front. An address that already has a scheme keeps it, along with its
  // port, and loses its trailing slash so that the path does not start with two.
  EXPECT_EQ(ServerSettings::UrlFor("api.example", "/metrix/auth"), "https://api.example/metrix/auth");
  EXPECT_EQ(ServerSettings::UrlFor("https://127.0.0.1:8443/", "/metrix/knife"), "https://127.0.0.1:8443/metrix/knife");
  EXPECT_TRUE(ServerSettings::ValidSigningKey("0123456789abcdefg"));
  // Sixteen characters are one too few. The next key has the right length of 17 but ends in a line
  // break, which is not printable.
  EXPECT_FALSE(ServerSettings::ValidSigningKey("0123456789abcdef"));
  EXPECT_FALSE(ServerSettings::ValidSigningKey(std::string("0123456789abcdef\n")));
}

}  // namespace
}  // namespace jollop::server
