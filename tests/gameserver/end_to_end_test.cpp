// The game's real network manager and server controller against a real jollop-server
// process on loopback, once on SQLite and once on PostgreSQL.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "data/data_fixture.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "game_store.h"
#include "platform/desktop/curl_web_client.h"
#include "server/net_manager.h"
#include "server/server_controller.h"
#include "storage/database.h"
#include "server/scripted_web_client.h"
#include "support/backends.h"

namespace jollop::server {
namespace {

using namespace std::chrono_literals;
using jollop::testing::Backend;
using jollop::testing::ServerProcess;

class EndToEnd : public jollop::testing::DataWorld, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    std::string why;
    database = jollop::testing::FreshDatabase(GetParam(), dir.path(), &why);
    if (database.empty()) GTEST_SKIP() << "\n*** PostgreSQL tests SKIPPED: " << why << " ***\n";
    StartServer("{}");
    profile = &Start().MainProfile();  // version 4, 500 coins, 12.5 dollars
    NewGameClient();
  }
  void TearDown() override {
    if (h) {
      platform::Services s = platform::Current();
      s.web = nullptr;
      platform::SetCurrent(s);
    }
    web.reset();
    NetManager::key.clear();
    DataWorld::TearDown();
  }

  void StartServer(const std::string& extraConfig) {
    server = std::make_unique<ServerProcess>(
        ServerProcess::Options{database, std::filesystem::path(dir.path()) / "server", extraConfig, /*quiet=*/false});
    server->Start();
  }

  // A server with other settings in place of the running one, the game pointed at it.
  void RestartServer(const std::string& extraConfig) {
    server.reset();
    StartServer(extraConfig);
    net->Configure({server->BaseUrl(), jollop::testing::kTestSigningKey, ""});
    UseCurl();
  }
  void UseCurl() {
    web = std::make_unique<platform::desktop::CurlWebClient>(server->certificatePath());
    jollop::testing::UseWebClient(web.get());
  }

  // The game's framework root with the network services, pointed at the server.
  void NewGameClient() {
    UseCurl();
    engine::Node& root = h->host().CreateNode("OrraFramework");
    net = &root.AddComponent<NetManager>();
    net->Configure({server->BaseUrl(), jollop::testing::kTestSigningKey, ""});
    controller = &root.AddComponent<ServerController>();
    net->AddHandler(ResultCode::kName, ServerToClientHandler::Make(this, nullptr, [this](const Message& m) {
      codes.push_back(std::get<ResultCode>(m).Code.value_or("null"));
    }));
    h->StepFrame();
  }

  // Runs frames (which poll the web client) until `done`; the 90 s deadline only ends a
  // hang (a loaded 2-core machine under the sanitizers answers in well under that).
  template <typename Pred>
  bool RunUntil(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      h->StepFrame();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  bool Idle() { return RunUntil([this] { return web->PendingCount() == 0; }); }

  bool Sync() {
    bool finished = false;
    controller->SynchroUserData([&finished] { finished = true; });
    return RunUntil([&] { return finished && web->PendingCount() == 0; });
  }
  std::string NextCode() {
    const std::size_t before = codes.size();
    RunUntil([&] { return codes.size() > before; });
    return codes.size() > before ? codes.back() : "none";
  }
  std::string CashOut(int type, const std::string& email) {
    controller->SendCashOutMsg(type, email);
    return NextCode();
  }

  // The server's records, read from its database.
  template <typename Work>
  void WithStore(Work work) {
    auto db = gameserver::OpenDatabase(database, 1);
    gameserver::ServerConfig config;
    gameserver::GameStore store(*db, config);
    work(store, *db);
  }
  std::int64_t ServerCents(const std::string& user) {
    std::int64_t cents = -1;
    WithStore([&](gameserver::GameStore&, gameserver::Database& db) {
      db.Run([&](gameserver::Transaction& tx) {
        cents = gameserver::AsInt(tx.Query("SELECT dollar_cents FROM user_data WHERE user_id = $1", {user}).at(0)[0]);
      });
    });
    return cents;
  }
  gameserver::LedgerCheck Ledger() {
    gameserver::LedgerCheck check;
    WithStore([&](gameserver::GameStore& store, gameserver::Database&) { check = store.CheckLedger(); });
    return check;
  }

  std::string database;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<engine::HeadlessHost> h = std::make_unique<engine::HeadlessHost>(engine::HostOptions{1080, 1920, ""});
  std::unique_ptr<platform::desktop::CurlWebClient> web;
  data::Profile* profile = nullptr;
  NetManager* net = nullptr;
  ServerController* controller = nullptr;
  std::vector<std::string> codes;
};

TEST_P(EndToEnd, FirstSyncUploadsTheProfileAndAFreshInstallAdoptsTheServersCopy) {
  ASSERT_TRUE(Sync()) << server->Log();
  const std::string user = profile->UserId();
  EXPECT_EQ(user.size(), 24u);
  EXPECT_EQ(codes, std::vector<std::string>{"1005"});  // the upload's answer
  profile->SetCoin(777);
  profile->SetVersion(20);
  ASSERT_TRUE(Sync());
  EXPECT_EQ(profile->UserId(), user);  // the same device keeps its user

  // The game's data is wiped on this device: it starts again from the shipped profile.
  files = std::make_unique<platform::desktop::LocalFileStore>(std::filesystem::path(dir.path()) / "reinstall");
  platform::Services s = platform::Current();
  s.files = files.get();
  platform::SetCurrent(s);
  profile = &Start().MainProfile();
  ASSERT_EQ(profile->Coin(), 500);
  ASSERT_TRUE(Sync());
  EXPECT_EQ(profile->UserId(), user);
  EXPECT_EQ(profile->Coin(), 777);  // the server's newer copy won
  EXPECT_GE(profile->Version(), 21);
}

TEST_P(EndToEnd, ACoveredCashOutIsQueuedAndDebitedOnceEvenWhenSentTwice) {
  profile->SetDollar(150);
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  ASSERT_EQ(ServerCents(user), 15000);
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1005");
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1005");  // a repeat: answered again, paid once
  EXPECT_EQ(ServerCents(user), 5000);
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) {
    const auto queue = store.ListCashOuts("pending");
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].userId, user);
    EXPECT_EQ(queue[0].dollarCents, 10000);
    EXPECT_EQ(queue[0].email, "anna@example.com");
  });
  const auto check = Ledger();
  EXPECT_EQ(check.mismatches, 0);
  EXPECT_EQ(check.duplicateDebits, 0);

  // The operator works the queue through the command line.
  auto list = server->Command({"cashouts", "list", "--status", "pending"});
  ASSERT_EQ(list.exitCode, 0) << server->Log();
  const auto listed = nlohmann::json::parse(list.output);
  ASSERT_EQ(listed.size(), 1u);
  const std::string id = std::to_string(listed[0]["id"].get<long long>());
  EXPECT_EQ(server->Command({"cashouts", "reject", id}).exitCode, 0);
  EXPECT_EQ(ServerCents(user), 15000);  // the amount went back
  EXPECT_EQ(server->Command({"cashouts", "approve", id}).exitCode, 1);  // no longer pending
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(EndToEnd, ACashOutTheLedgerCannotCoverFailsAndChangesNothing) {
  ASSERT_TRUE(Sync());  // 12.5 dollars and 500 coins on the server
  const std::string user = profile->UserId();
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1006");
  EXPECT_EQ(CashOut(0, "anna@example.com"), "1006");  // gift card 0 costs 10000 coins
  EXPECT_EQ(ServerCents(user), 1250);
  EXPECT_FLOAT_EQ(profile->Dollar(), 12.5f);
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) { EXPECT_TRUE(store.ListCashOuts("").empty()); });
}

TEST_P(EndToEnd, WrongKeysForeignOrUnknownTokensAndBadBodiesAreRefusedWithoutHarm) {
  NetManager::key = "Wrong-Signing-Key";
  bool called = false;
  controller->SynchroUserData([&called] { called = true; });
  EXPECT_EQ(NextCode(), "1003");
  EXPECT_FALSE(called);
  EXPECT_FALSE(net->token.has_value());

  NetManager::key = jollop::testing::kTestSigningKey;
  ASSERT_TRUE(Sync());
  UserData foreign;
  foreign.UserId = "someone-else";
  foreign.Version = 1000;
  net->SendMessage(foreign);
  EXPECT_EQ(NextCode(), "1003");

  // Raw posts with the valid token: a body that is not JSON, an unknown name, a member of
  // the wrong type, an oversized body; and one without any token.
  struct Case {
    std::string body;
    bool withToken;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"this is not json", true, "1002"},
      {R"({"name":"Unknown"})", true, "1004"},
      {R"({"name":"CashOutData","UserId":"x","CashOutType":"three"})", true, "1002"},
      {std::string(2 << 20, 'x'), true, "1001"},  // HTTP 413 from the server
      {R"({"name":"ResultCode","Code":"1005"})", false, "1003"},
  };
  for (const auto& c : cases) {
    platform::WebRequest request;
    request.method = platform::WebRequest::Method::Post;
    request.url = server->BaseUrl() + "/metrix/knife";
    request.body = c.body;
    request.timeoutSeconds = 30;
    if (c.withToken) request.headers = {{"Token", *net->token}};
    bool answered = false;
    web->Send(request, [&](const platform::WebResponse& response) {
      net->HandleResponse(response);
      answered = true;
    });
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    EXPECT_EQ(codes.back(), c.expected) << c.body.substr(0, 60);
  }
  // The server is still serving, and its log holds neither the key nor a token.
  EXPECT_TRUE(Sync());
  const std::string log = server->Log();
  EXPECT_NE(log.find("job_refused"), std::string::npos);
  EXPECT_EQ(log.find(jollop::testing::kTestSigningKey), std::string::npos);
  EXPECT_EQ(log.find(*net->token), std::string::npos);
}

TEST_P(EndToEnd, AnExpiredAccessTokenIsRefused) {
  // Long enough that a loaded machine signs in and uploads within it; the wait after the
  // sync only has to pass it.
  RestartServer(R"({"tokenLifetimeSeconds": 3})");
  ASSERT_TRUE(Sync());
  std::this_thread::sleep_for(3100ms);  // past the token's lifetime
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1003");
}

TEST_P(EndToEnd, CashOutsPerUserAreRateLimited) {
  RestartServer(R"({"rateLimits": {"cashOutsPerUserPerHour": 2}})");
  profile->SetDollar(1000);
  ASSERT_TRUE(Sync());
  EXPECT_EQ(CashOut(3, "a@example.com"), "1005");
  EXPECT_EQ(CashOut(3, "b@example.com"), "1005");
  EXPECT_EQ(CashOut(3, "c@example.com"), "1007");
  EXPECT_EQ(ServerCents(profile->UserId()), 80000);
}

TEST_P(EndToEnd, TheOperatorRollsABadUploadBack) {
  ASSERT_TRUE(Sync());
  profile->SetCoin(0);  // a bad upload
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  auto history = server->Command({"users", "history", user});
  ASSERT_EQ(history.exitCode, 0);
  const auto entries = nlohmann::json::parse(history.output);
  ASSERT_EQ(entries.size(), 2u);
  const std::string good = std::to_string(entries[1]["id"].get<long long>());
  ASSERT_EQ(server->Command({"users", "rollback", user, good}).exitCode, 0);
  // The restored copy carries a version above the device's, so the device adopts it.
  profile->SetVersion(0);
  ASSERT_TRUE(Sync());
  EXPECT_EQ(profile->Coin(), 500);
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(EndToEnd, AKilledServerLosesNoAcceptedCashOutAndPaysNoneTwice) {
  profile->SetDollar(100000);
  ASSERT_TRUE(Sync());
  RestartServer(R"({"rateLimits": {"cashOutsPerUserPerHour": 0}})");
  const std::string token = *net->token;
  constexpr int kRequests = 60;
  std::vector<std::string> answers(kRequests);
  auto send = [&](int i) {
    CashOutData cash;
    cash.UserId = profile->UserId();
    cash.CashOutType = 3;
    cash.Email = "p" + std::to_string(i) + "@example.com";
    platform::WebRequest request;
    request.method = platform::WebRequest::Method::Post;
    request.url = server->BaseUrl() + "/metrix/knife";
    request.body = Msg::Write(cash);
    request.headers = {{"Token", token}};
    request.timeoutSeconds = 30;
    web->Send(request, [&answers, i](const platform::WebResponse& r) {
      answers[i] = r.ok() ? std::get<ResultCode>(Msg::Parse(r.body)).Code.value_or("") : "failed: " + r.error;
    });
  };
  for (int i = 0; i < kRequests; ++i) send(i);
  // Kill the server once some have been answered, while others are in flight.
  RunUntil([&] { return std::count(answers.begin(), answers.end(), "1005") >= 5; });
  server->Kill();
  Idle();
  server->Start();
  std::vector<std::string> before = answers;
  // The player asks again for every request (a first try may meet a connection the
  // crash left dead, which the game reports as "1000"), and keeps asking for the ones not
  // yet answered until all are, however long a loaded machine takes; the deadline only
  // ends a server that never answers.
  const auto deadline = std::chrono::steady_clock::now() + 180s;
  for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
    for (int i = 0; i < kRequests; ++i)
      if (round == 0 || answers[i] != "1005") send(i);
    ASSERT_TRUE(Idle());
    if (std::count(answers.begin(), answers.end(), "1005") == kRequests) break;
  }
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(answers[i], "1005") << i;
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) {
    const auto all = store.ListCashOuts("");
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kRequests));  // every accepted one kept, none twice
  });
  EXPECT_EQ(ServerCents(profile->UserId()), 10000000 - kRequests * 10000);
  const auto check = Ledger();
  EXPECT_EQ(check.mismatches, 0);
  EXPECT_EQ(check.duplicateDebits, 0);
  EXPECT_EQ(check.undebitedCashOuts, 0);
  EXPECT_GE(std::count(before.begin(), before.end(), "1005"), 5);
}

INSTANTIATE_TEST_SUITE_P(Stores, EndToEnd, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return jollop::testing::BackendName(info.param); });

}  // namespace
}  // namespace jollop::server
