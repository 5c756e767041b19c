// Two jollop-server instances on one PostgreSQL database, players spread over both as a
// load balancer would, and one instance killed with SIGKILL in the middle: the players of
// the dead one carry on with the other, no accepted cash-out is lost or paid twice, and
// the ledger agrees with every balance.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <set>
#include <thread>

#include "game_server.h"
#include "game_store.h"
#include "server/msg.h"
#include "storage/database.h"
#include "support/backends.h"

namespace jollop::gameserver {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using jollop::testing::ServerProcess;
namespace fs = std::filesystem;

const bool kIgnoreSigpipe = [] {
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

struct PlayerResult {
  std::string user;
  std::vector<std::string> accepted;  // e-mails of cash-outs answered 1005
  std::vector<std::string> unanswered;
  long requests = 0, failures = 0;
};

class Player {
 public:
  Player(int index, std::vector<ServerProcess*> servers) : index_(index) {
    for (auto* s : servers) {
      auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", s->port());
      c->set_ca_cert_path(s->certificatePath().c_str());
      c->enable_server_certificate_verification(true);
      c->set_connection_timeout(5, 0);
      c->set_read_timeout(30, 0);
      c->set_keep_alive(true);
      c->set_tcp_nodelay(true);
      clients_.push_back(std::move(c));
    }
    current_ = static_cast<std::size_t>(index) % clients_.size();
  }

  void Run(Clock::time_point until, PlayerResult& out) {
    int version = 0, cashOuts = 0;
    for (long i = 0; Clock::now() < until && i < 5000; ++i) {
      if (token_.empty() && !SignIn(out)) continue;
      server::UserData upload;
      upload.UserId = out.user;
      upload.Version = ++version;
      upload.Coin = 500;
      upload.Dollar = 100;  // the server keeps the balance; the upload carries game data
      Send(server::Msg::Write(upload), out);
      if (i % 3 == 0) {
        if (out.unanswered.empty()) out.unanswered.push_back(std::to_string(index_) + "-" + std::to_string(cashOuts++) + "@example.com");
        CashOut(out);
      }
    }
    for (int attempt = 0; attempt < 50 && !out.unanswered.empty(); ++attempt) {
      if (token_.empty() && !SignIn(out)) continue;
      CashOut(out);
    }
  }

 private:
  // The answer's code, or "" when the instance did not answer: then the next request
  // goes to the other instance, as a load balancer takes a dead one out.
  std::string Post(const std::string& path, const std::string& body, const std::string& token, PlayerResult& out,
                   std::string* answer = nullptr, std::string* fresh = nullptr) {
    ++out.requests;
    auto res = clients_[current_]->Post(path, {{"Token", token}}, body, "application/json;charset=utf-8");
    if (!res || res->status != 200) {
      ++out.failures;
      current_ = (current_ + 1) % clients_.size();
      return {};
    }
    if (answer) *answer = res->body;
    if (fresh) *fresh = res->get_header_value("Token");
    const server::Message m = server::Msg::Parse(res->body);
    if (std::holds_alternative<server::UserData>(m)) return "UserData";
    return std::get<server::ResultCode>(m).Code.value_or("");
  }
  bool SignIn(PlayerResult& out) {
    server::AuthRequest auth;
    auth.DeviceId = "scale-device-" + std::to_string(index_);
    auth.FacebookId = "";
    auth.GameId = "com.jollop.game";
    auth.Time = static_cast<std::int64_t>(std::time(nullptr));  // a fresh, single-use sign-in
    auth.Nonce = jollop::testing::UniqueNonce();
    const std::string body = server::Msg::Write(auth);
    std::string answer, fresh;
    if (Post(GameServer::kAuthPath, body, GameServer::AuthSignature(body, jollop::testing::kTestSigningKey), out,
             &answer, &fresh) != "UserData")
      return false;
    out.user = *std::get<server::UserData>(server::Msg::Parse(answer)).UserId;
    token_ = fresh;
    return !token_.empty();
  }
  void Send(const std::string& body, PlayerResult& out) {
    if (Post(GameServer::kJobPath, body, token_, out) == "1003") token_.clear();
  }
  void CashOut(PlayerResult& out) {
    server::CashOutData cash;
    cash.UserId = out.user;
    cash.CashOutType = 3;
    cash.Email = out.unanswered.back();
    cash.GameId = "com.jollop.game";
    const std::string code = Post(GameServer::kJobPath, server::Msg::Write(cash), token_, out);
    if (code == "1005") {
      out.accepted.push_back(out.unanswered.back());
      out.unanswered.pop_back();
    }
  }

  int index_;
  std::vector<std::unique_ptr<httplib::SSLClient>> clients_;
  std::size_t current_ = 0;
  std::string token_;
};

TEST(ScaleOutTest, TwoInstancesShareOneDatabaseAndSurviveTheKillOfOne) {
  std::string why;
  const fs::path dir = fs::temp_directory_path() / ("jollop-scale-" + std::to_string(getpid()));
  const std::string database = jollop::testing::FreshDatabase(jollop::testing::Backend::Postgres, dir.string(), &why);
  if (database.empty()) GTEST_SKIP() << "\n*** PostgreSQL tests SKIPPED: " << why << " ***\n";
  const std::string config = R"({"databasePool": 8, "connectionsPerAddress": 10000, "openingCents": 10000000, "rateLimits": {
      "requestsPerAddressPerMinute": 0, "authPerDevicePerMinute": 0, "cashOutsPerUserPerHour": 0}})";
  ServerProcess a({database, dir / "a", config, true}), b({database, dir / "b", config, true});
  a.Start();
  b.Start();

  constexpr int kPlayers = 24;
  std::vector<PlayerResult> results(kPlayers);
  const auto begin = Clock::now();
  const auto until = begin + 8s;
  std::vector<std::thread> threads;
  for (int i = 0; i < kPlayers; ++i)
    threads.emplace_back([&, i] { Player(i, {&a, &b}).Run(until, results[static_cast<std::size_t>(i)]); });
  std::this_thread::sleep_until(begin + 3s);
  a.Kill();  // mid-load, no chance to finish anything
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();

  auto db = OpenDatabase(database, 1);
  ServerConfig serverConfig;
  GameStore store(*db, serverConfig);
  std::multiset<std::pair<std::string, std::string>> stored;
  for (const auto& c : store.ListCashOuts("")) stored.insert({c.userId, c.email});
  long requests = 0, failures = 0, accepted = 0, lost = 0, twice = 0, unanswered = 0;
  for (const auto& r : results) {
    requests += r.requests;
    failures += r.failures;
    unanswered += static_cast<long>(r.unanswered.size());
    for (const auto& e : r.accepted) {
      ++accepted;
      const auto n = stored.count({r.user, e});
      if (n == 0) ++lost;
      if (n > 1) ++twice;
    }
  }
  const LedgerCheck check = store.CheckLedger();
  std::printf("scale-out: %ld requests in %.1f s (%.0f/s) over two instances, one killed at 3 s; %ld failed over, "
              "%ld cash-outs accepted, %ld lost, %ld stored twice, %lld ledger mismatches\n",
              requests, seconds, static_cast<double>(requests) / seconds, failures, accepted, lost, twice,
              static_cast<long long>(check.mismatches + check.duplicateDebits + check.undebitedCashOuts));
  EXPECT_GT(accepted, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(unanswered, 0) << "cash-outs never answered by the surviving instance";
  EXPECT_EQ(static_cast<long>(stored.size()), accepted) << "a cash-out stored that no player saw accepted";
  EXPECT_EQ(check.mismatches, 0);
  EXPECT_EQ(check.duplicateDebits, 0);
  EXPECT_EQ(check.undebitedCashOuts, 0);
  EXPECT_GT(failures, 0) << "the kill did not hit any request";
  EXPECT_NE(b.Command({"ledger", "check"}).exitCode, 3);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace jollop::gameserver
