#pragma once
// The game's real network manager and server controller on a headless host, against a
// real jollop-server process on loopback, once on SQLite and once on PostgreSQL.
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

  // A new player starts on the server with the test profile's balance (500 coins, $12.50).
  static constexpr const char* kOpening = R"({"openingCoins": 500, "openingCents": 1250})";

  void StartServer(const std::string& extraConfig) {
    nlohmann::json config = nlohmann::json::parse(kOpening);
    config.update(nlohmann::json::parse(extraConfig));
    server = std::make_unique<ServerProcess>(
        ServerProcess::Options{database, std::filesystem::path(dir.path()) / "server", config.dump(), /*quiet=*/false});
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
  std::int64_t ServerCoins(const std::string& user) {
    std::int64_t coins = -1;
    WithStore([&](gameserver::GameStore&, gameserver::Database& db) {
      db.Run([&](gameserver::Transaction& tx) {
        coins = gameserver::AsInt(tx.Query("SELECT coin FROM user_data WHERE user_id = $1", {user}).at(0)[0]);
      });
    });
    return coins;
  }
  // The operator's ledger entry, through the command line.
  void Grant(const std::string& user, std::int64_t coins, std::int64_t cents) {
    const auto r = server->Command({"ledger", "adjust", user, std::to_string(coins), std::to_string(cents), "test"});
    ASSERT_EQ(r.exitCode, 0) << server->Log();
  }
  // One raw post to the server as any client could make it; the answer's body ("failed"
  // with the error when there is none).
  std::string RawPost(const std::string& path, const std::string& body, const std::string& token) {
    platform::WebRequest request;
    request.method = platform::WebRequest::Method::Post;
    request.url = server->BaseUrl() + path;
    request.body = body;
    request.timeoutSeconds = 30;
    request.headers = {{"Token", token}};
    std::string answer;
    bool answered = false;
    web->Send(request, [&](const platform::WebResponse& r) {
      answer = r.ok() ? r.body : "failed: " + r.error;
      answered = true;
    });
    EXPECT_TRUE(RunUntil([&] { return answered; }));
    return answer;
  }
  std::string RawJob(const Message& message) { return RawPost("/metrix/knife", Msg::Write(message), *net->token); }
  static std::string CodeOf(const std::string& answer) {
    try {
      return std::get<ResultCode>(Msg::Parse(answer)).Code.value_or("null");
    } catch (const std::exception&) {
      return "not a ResultCode: " + answer.substr(0, 80);
    }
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

}  // namespace jollop::server
