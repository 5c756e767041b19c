// The game server under the load of 200 simulated players on loopback: each authenticates,
// then uploads its profile over and over with a cash-out now and then. Halfway through the
// server is killed with SIGKILL and started again. Reported: requests per second, median
// and 99th-percentile latency, errors (and those while the server was down), and the
// checks after the crash: accepted cash-outs missing, paid twice, ledger mismatches.
//
// Beside them: the raw rate of durable SQLite commits (one row each, WAL, synchronous=FULL)
// the disk does in the same run, and the server's requests per second as a share of it.
//
// JOLLOP_LOAD_SECONDS (default 60) and JOLLOP_LOAD_CLIENTS (default 200) change the run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <httplib.h>
#include <sqlite3.h>

// GCC 12 takes Boost 1.74's pooled coroutine frames (their own operator new and delete) for
// a mismatched pair when it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "game_server.h"
#include "game_store.h"
#include "server/msg.h"
#include "storage/database.h"
#include "support/backends.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using jollop::testing::Backend;
namespace msg = jollop::server;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

struct ClientResult {
  std::vector<double> latencies;  // milliseconds of answered requests
  long requests = 0;
  long errors = 0;          // failed transfers or unexpected codes while the server was up
  long downErrors = 0;      // failures from the kill until shortly after the restart
  std::vector<std::string> accepted;  // e-mails of cash-outs answered "1005"
  std::string user;
};

// Writes to a connection the killed server left would otherwise end the benchmark.
const bool kIgnoreSigpipe = [] {
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

// The players are driven by a few event-loop threads, as load generators of this kind are:
// each player still waits for its answer before it sends its next request (200 players,
// 200 requests in flight at most), but 200 blocking client threads with their TLS would
// take much of the CPU the server is measured on.
class Player {
 public:
  // One kept-alive connection per player, as the game's web client keeps one.
  Player(int index, int port, ssl::context& tls, const std::atomic<bool>& down)
      : index_(index), port_(port), tls_(tls), down_(down) {}

  net::awaitable<void> Run(Clock::time_point deadline, ClientResult& out) {
    std::mt19937 random(static_cast<unsigned>(index_));
    int version = 1, cashOuts = 0;
    std::vector<std::string> unanswered;  // cash-outs to send again (same e-mail) after a failure
    constexpr long kMaxRequests = 200000;  // bounded whatever the machine's speed
    while (Clock::now() < deadline && out.requests < kMaxRequests) {
      if (token_.empty() && !co_await Authenticate(out)) continue;
      msg::UserData upload;
      upload.UserId = out.user;
      upload.Version = ++version;
      upload.Coin = 500;
      upload.Dollar = 1000;  // the server's balance (the opening $100000) is what pays
      upload.GameData = "['{}','{}']";
      std::string code = co_await Post("/metrix/knife", msg::Msg::Write(upload), out);
      if (code == "1003") token_.clear();
      if (random() % 10 == 0) {
        std::string email = unanswered.empty() ? "player" + std::to_string(index_) + "-" + std::to_string(cashOuts++) +
                                                     "@example.com"
                                               : unanswered.back();
        if (!unanswered.empty()) unanswered.pop_back();
        msg::CashOutData cash;
        cash.UserId = out.user;
        cash.CashOutType = 3;
        cash.Email = email;
        cash.GameId = "com.jollop.game";
        cash.RequestId = email.substr(0, email.find('@'));  // a retry sends the same id
        code = co_await Post("/metrix/knife", msg::Msg::Write(cash), out);
        if (code == "1005") out.accepted.push_back(email);
        else unanswered.push_back(email);
      }
    }
    // Requests left unanswered by the crash are sent again until answered.
    for (int attempt = 0; attempt < 20 && !unanswered.empty(); ++attempt) {
      if (token_.empty() && !co_await Authenticate(out)) continue;
      msg::CashOutData cash;
      cash.UserId = out.user;
      cash.CashOutType = 3;
      cash.Email = unanswered.back();
      cash.GameId = "com.jollop.game";
      cash.RequestId = cash.Email->substr(0, cash.Email->find('@'));
      if (co_await Post("/metrix/knife", msg::Msg::Write(cash), out) == "1005") {
        out.accepted.push_back(unanswered.back());
        unanswered.pop_back();
      }
    }
    Disconnect();
  }

 private:
  net::awaitable<bool> Authenticate(ClientResult& out) {
    msg::AuthRequest auth;
    auth.DeviceId = "load-device-" + std::to_string(index_);
    auth.FacebookId = "";
    auth.GameId = "com.jollop.game";
    auth.Time = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auth.Nonce = std::to_string(index_) + "-" + std::to_string(nonces_++) + "-" + std::to_string(*auth.Time) + "-load";
    const std::string body = msg::Msg::Write(auth);
    std::string answer;
    const std::string code =
        co_await Post("/metrix/auth", body, out,
                      jollop::gameserver::GameServer::AuthSignature(body, jollop::testing::kTestSigningKey), &answer);
    if (code != "UserData") {
      co_await Sleep(50ms);
      co_return false;
    }
    out.user = *std::get<msg::UserData>(msg::Msg::Parse(answer)).UserId;
    co_return !token_.empty();
  }

  net::awaitable<void> Sleep(Clock::duration pause) {
    net::steady_timer timer(co_await net::this_coro::executor, pause);
    co_await timer.async_wait(net::use_awaitable);
  }

  // The answer's code ("UserData" for an authentication answer), or "" on failure.
  net::awaitable<std::string> Post(const std::string& path, const std::string& body, ClientResult& out,
                                   std::string header = {}, std::string* answer = nullptr) {
    const bool wasDown = down_;
    const auto start = Clock::now();
    http::request<http::string_body> req{http::verb::post, path, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    req.set(http::field::user_agent, "jollop-load");
    req.set(http::field::content_type, "application/json;charset=utf-8");
    req.set("Token", header.empty() ? token_ : header);
    req.keep_alive(true);
    req.body() = body;
    req.prepare_payload();
    http::response<http::string_body> res;
    bool ok = false;
    try {
      if (!stream_) co_await Connect();
      beast::get_lowest_layer(*stream_).expires_after(30s);
      co_await http::async_write(*stream_, req, net::use_awaitable);
      co_await http::async_read(*stream_, buffer_, res, net::use_awaitable);
      ok = true;
      if (!res.keep_alive()) Disconnect();
    } catch (const std::exception&) {
      Disconnect();  // the next request connects again
    }
    ++out.requests;
    if (!ok || res.result_int() != 200) {
      if (wasDown || down_) ++out.downErrors;
      else ++out.errors;
      if (down_) co_await Sleep(20ms);
      co_return std::string();
    }
    out.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (auto fresh = res[beast::string_view("Token")]; !fresh.empty()) token_ = std::string(fresh);
    if (answer) *answer = res.body();
    try {
      const msg::Message m = msg::Msg::Parse(res.body());
      if (std::holds_alternative<msg::UserData>(m)) co_return std::string("UserData");
      const std::string code = std::get<msg::ResultCode>(m).Code.value_or("");
      if (code != "1005") ++out.errors;
      co_return code;
    } catch (...) {
      ++out.errors;
      co_return std::string();
    }
  }

  // TCP with no delay and TLS checking the server's certificate against the test authority.
  net::awaitable<void> Connect() {
    auto executor = co_await net::this_coro::executor;
    auto stream = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(executor, tls_);
    stream->set_verify_callback(ssl::host_name_verification("127.0.0.1"));
    auto& tcp = beast::get_lowest_layer(*stream);
    tcp.expires_after(5s);
    co_await tcp.async_connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port_)),
                               net::use_awaitable);
    tcp.socket().set_option(tcp::no_delay(true));
    tcp.expires_after(30s);
    co_await stream->async_handshake(ssl::stream_base::client, net::use_awaitable);
    buffer_.clear();
    stream_ = std::move(stream);
  }

  void Disconnect() {
    if (!stream_) return;
    beast::error_code ignored;
    beast::get_lowest_layer(*stream_).socket().close(ignored);
    stream_.reset();
  }

  int index_;
  int port_;
  ssl::context& tls_;
  const std::atomic<bool>& down_;
  long nonces_ = 0;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> stream_;
  beast::flat_buffer buffer_;
  std::string token_;
};

// Durable one-row commits per second on a fresh SQLite file in `dir`, for 3 s at most.
double RawCommitRate(const std::filesystem::path& dir) {
  const std::string path = (dir / "raw-commits.sqlite").string();
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 0;
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE t (v INTEGER)", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES (1)", -1, &insert, nullptr);
  const auto begin = Clock::now();
  long commits = 0;
  while (Clock::now() - begin < 3s && commits < 1000000) {
    sqlite3_step(insert);  // outside a transaction: one commit, one sync
    sqlite3_reset(insert);
    ++commits;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  sqlite3_finalize(insert);
  sqlite3_close(db);
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
  return static_cast<double>(commits) / seconds;
}

void LoadWithCrash(benchmark::State& state, Backend backend) {
  const int seconds = EnvInt("JOLLOP_LOAD_SECONDS", 60);
  const int clients = EnvInt("JOLLOP_LOAD_CLIENTS", 200);
  const auto dir = std::filesystem::temp_directory_path() / ("jollop-load-" + std::to_string(getpid()) + "-" +
                                                               jollop::testing::BackendName(backend));
  std::filesystem::create_directories(dir);
  std::string why;
  const std::string database = jollop::testing::FreshDatabase(backend, dir.string(), &why);
  if (database.empty()) {
    state.SkipWithError(("PostgreSQL unavailable: " + why).c_str());
    return;
  }
  for (auto _ : state) {
    const double rawCommits = RawCommitRate(dir);
    // Four PostgreSQL connections: each commits the requests waiting for it as one group,
    // and four measured faster than two (too few at work at once) or eight (smaller groups).
    jollop::testing::ServerProcess server({database, dir / "server",
                                           R"({"databasePool": 4, "connectionsPerAddress": 10000, "openingCents": 10000000, "rateLimits": {
                                                "requestsPerAddressPerMinute": 0, "authPerDevicePerMinute": 0,
                                                "cashOutsPerUserPerHour": 0}})",
                                           /*quiet=*/true});
    server.Start();
    // True from the kill until two seconds after the restart: requests on connections the
    // crash left dead fail then too.
    std::atomic<bool> down{false};
    const auto begin = Clock::now();
    const auto deadline = begin + std::chrono::seconds(seconds);
    std::vector<ClientResult> results(static_cast<std::size_t>(clients));
    ssl::context tls(ssl::context::tls_client);
    tls.load_verify_file(server.certificatePath());
    tls.set_verify_mode(ssl::verify_peer);
    // Two loop threads drive all the players: they keep up with the server, and every
    // thread more takes CPU from the server it measures.
    constexpr std::size_t loopCount = 2;
    std::vector<std::unique_ptr<net::io_context>> loops;
    for (std::size_t i = 0; i < loopCount; ++i) loops.push_back(std::make_unique<net::io_context>(1));
    std::vector<std::unique_ptr<Player>> players;
    const int port = server.port();
    for (int i = 0; i < clients; ++i) {
      players.push_back(std::make_unique<Player>(i, port, tls, down));
      net::co_spawn(*loops[static_cast<std::size_t>(i) % loopCount],
                    players.back()->Run(deadline, results[static_cast<std::size_t>(i)]), net::detached);
    }
    std::vector<std::thread> threads;
    for (auto& loop : loops) threads.emplace_back([&loop] { loop->run(); });
    // Halfway: SIGKILL, then the same command again on the same port.
    std::this_thread::sleep_until(begin + std::chrono::seconds(seconds) / 2);
    down = true;
    server.Kill();
    const auto crashAt = Clock::now();
    server.Start();  // on the same port
    const double restartSeconds = std::chrono::duration<double>(Clock::now() - crashAt).count();
    std::this_thread::sleep_for(2s);
    down = false;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    // Since the restart: requests answered and the store's durable commits (SQLite: one
    // per batch), from the server's metrics page.
    double served = 0, commits = 0;
    {
      httplib::SSLClient metrics("127.0.0.1", server.port());
      metrics.set_ca_cert_path(server.certificatePath().c_str());
      metrics.enable_server_certificate_verification(true);
      if (auto page = metrics.Get("/metrics"); page && page->status == 200) {
        std::istringstream lines(page->body);
        std::string line;
        while (std::getline(lines, line)) {
          const auto space = line.rfind(' ');
          if (space == std::string::npos || line.starts_with("#")) continue;
          const double value = std::atof(line.c_str() + space + 1);
          if (line.starts_with("jollop_requests_total{route=\"/metrix/")) served += value;
          if (line.starts_with("jollop_store_durable_commits_total ")) commits = value;
        }
      }
    }

    std::vector<double> all;
    long requests = 0, errors = 0, downErrors = 0;
    std::set<std::pair<std::string, std::string>> accepted;
    for (const auto& r : results) {
      all.insert(all.end(), r.latencies.begin(), r.latencies.end());
      requests += r.requests;
      errors += r.errors;
      downErrors += r.downErrors;
      for (const auto& e : r.accepted) accepted.insert({r.user, e});
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(p * (all.size() - 1))]; };

    // After the crash: every accepted cash-out is stored exactly once and balances hold.
    auto db = jollop::gameserver::OpenDatabase(database, 1);
    jollop::gameserver::ServerConfig config;
    jollop::gameserver::GameStore store(*db, config);
    std::set<std::pair<std::string, std::string>> stored;
    long storedCount = 0;
    for (const auto& c : store.ListCashOuts("")) {
      stored.insert({c.userId, c.email});
      ++storedCount;
    }
    long missing = 0;
    for (const auto& a : accepted) missing += stored.count(a) ? 0 : 1;
    const auto check = store.CheckLedger();
    if (errors > 0) {
      // The server's log says what went wrong; it outlives the run's folder.
      const auto kept = std::filesystem::temp_directory_path() /
                        ("jollop-load-" + jollop::testing::BackendName(backend) + ".log");
      std::ofstream(kept) << server.Log();
      std::fprintf(stderr, "%ld errors; the server's log is in %s\n", errors, kept.c_str());
    }
    state.counters["requests_per_s"] = static_cast<double>(requests) / elapsed;
    state.counters["raw_sqlite_commits_per_s"] = rawCommits;
    if (commits > 0) state.counters["requests_per_durable_commit"] = served / commits;
    state.counters["requests_per_raw_commit"] = rawCommits > 0 ? static_cast<double>(requests) / elapsed / rawCommits : 0;
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["errors"] = static_cast<double>(errors);
    state.counters["errors_while_down"] = static_cast<double>(downErrors);
    state.counters["restart_s"] = restartSeconds;
    state.counters["cashouts_accepted"] = static_cast<double>(accepted.size());
    state.counters["cashouts_lost"] = static_cast<double>(missing);
    state.counters["cashouts_stored_twice"] = static_cast<double>(storedCount - static_cast<long>(stored.size()) +
                                                                  check.duplicateDebits);
    state.counters["ledger_mismatches"] = static_cast<double>(check.mismatches + check.undebitedCashOuts);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK_CAPTURE(LoadWithCrash, Sqlite, Backend::Sqlite)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(LoadWithCrash, Postgres, Backend::Postgres)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
