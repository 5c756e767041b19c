// The server's front against slow and hostile clients, its graceful stop, its health and
// metrics pages and its log lines: a real jollop-server process on loopback, raw TLS and
// TCP connections from the test.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "game_server.h"
#include "server/msg.h"
#include "support/backends.h"

namespace jollop::gameserver {
namespace {

using namespace std::chrono_literals;
using jollop::testing::ServerProcess;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Each test's folder, removed afterwards.
class TempDir {
 public:
  // The process id keeps two test runs apart and the counter keeps two folders of one run apart:
  // process 4711 makes jollop-front-4711-0, then jollop-front-4711-1.
  TempDir() {
    path_ = fs::temp_directory_path() / ("jollop-front-" + std::to_string(getpid()) + "-" + std::to_string(next_++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload does not throw, so a file that cannot be removed does not end the
    // run from inside a destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  // Shared by every TempDir of the process and not atomic, so the folders must be made on one
  // thread.
  static inline int next_ = 0;
  fs::path path_;
};

// A blocking TCP connection to the server, from `from` (any 127.x.y.z address).
int Connect(int port, const std::string& from = "127.0.0.1") {
  // The caller owns the returned descriptor and must close it; -1 means that the source address
  // could not be bound or the server not reached, and nothing is left open.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  // The port in `local` is still zero, so the kernel picks a free one. Only the source address is
  // fixed, which lets one machine pose as many clients to the per-address limits.
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return -1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  timeval timeout{30, 0};  // no read in these tests waits longer
  // After this time a blocked recv fails with EAGAIN. The TLS reads and the handshake run over the
  // same descriptor, so they are bounded too.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// True when the server closes the connection (EOF or reset) within 30 s.
bool ClosedByServer(int fd) {
  // Bytes that arrive are read and dropped. On a TLS connection they are raw records taken from
  // under OpenSSL, so the connection is of no use for TLS reads afterwards.
  char byte;
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline) {
    const ssize_t n = recv(fd, &byte, 1, 0);
    // A receive time-out or an interrupting signal says nothing about the server, so these errors
    // go round the loop again; any other error, such as a reset, counts as closed.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
  }
  return false;
}

// A TLS connection that verifies the server against the development authority.
class TlsConnection {
 public:
  // A failure at any step leaves ok_ false. When the TCP connection fails, ssl_ stays null as
  // well, so callers check ok() before they read.
  TlsConnection(const ServerProcess& server, const std::string& from = "127.0.0.1") {
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx_, server.certificatePath().c_str(), nullptr);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    fd_ = Connect(server.port(), from);
    if (fd_ < 0) return;
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    // This line only sends the name to the server; the next one makes the certificate check
    // compare it. The name is "localhost" although Connect dials the numeric address.
    SSL_set_tlsext_host_name(ssl_, "localhost");
    SSL_set1_host(ssl_, "localhost");
    ok_ = SSL_connect(ssl_) == 1;
  }
  ~TlsConnection() {
    // SSL_set_fd leaves the descriptor with the caller, so it is closed here separately, after the
    // SSL object that uses it. No TLS shutdown is sent: the server just sees the TCP connection
    // end.
    if (ssl_) SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
    SSL_CTX_free(ctx_);
  }
  bool ok() const { return ok_; }
  int fd() const { return fd_; }
  bool Send(const std::string& text) {
    // The check of ok_ comes first and keeps a null ssl_ away from SSL_write. True means that the
    // bytes went to the kernel, not that the server has read them, so a send just after the server
    // closes can still succeed.
    return ok_ && SSL_write(ssl_, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
  }
  // Everything until the server closes or 30 s pass; closedByServer() says which.
  std::string ReadAll() {
    std::string out;
    char buffer[4096];
    closed_ = false;
    for (;;) {
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      const int error = SSL_get_error(ssl_, n);
      // An orderly TLS close, a dropped connection and a protocol error all count as closed; some
      // OpenSSL releases report an end without a TLS close as the last of these. A receive
      // time-out shows up as a wish to retry and leaves closed_ false.
      closed_ = error == SSL_ERROR_ZERO_RETURN ||
                (error == SSL_ERROR_SYSCALL && errno != EAGAIN && errno != EWOULDBLOCK) || error == SSL_ERROR_SSL;
      break;
    }
    return out;
  }
  bool closedByServer() const { return closed_; }
  // What arrives until `marker` (or the server closes, or 30 s pass).
  std::string ReadUntil(const std::string& marker) {
    // Reading byte by byte leaves everything after the marker unread, so a second call starts
    // exactly at the next response. The marker is part of the result.
    std::string out;
    char byte;
    while (out.find(marker) == std::string::npos && SSL_read(ssl_, &byte, 1) == 1) out.push_back(byte);
    return out;
  }

 private:
  SSL_CTX* ctx_ = nullptr;
  // Null until the TCP connection stands; the destructor and Send both rely on that.
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  bool ok_ = false;
  bool closed_ = false;
};

// Nothing is sent yet: httplib connects at the first request, so a time measured around that
// request includes the TCP connection and the TLS handshake.
std::unique_ptr<httplib::SSLClient> Client(const ServerProcess& server) {
  auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
  c->set_ca_cert_path(server.certificatePath().c_str());
  c->enable_server_certificate_verification(true);
  c->set_connection_timeout(30, 0);
  c->set_read_timeout(30, 0);
  return c;
}

// A sign-in of `device`: "UserData" when answered with the player's data, else the
// answer's code ("" when there was no answer). Fills `token` when given.
std::string SignIn(httplib::SSLClient& client, const std::string& device, httplib::Headers headers = {},
                   std::string* token = nullptr, std::string* user = nullptr) {
  server::AuthRequest auth;
  auth.DeviceId = device;
  auth.FacebookId = "";
  auth.GameId = "com.jollop.game";
  auth.Time = static_cast<std::int64_t>(std::time(nullptr));  // a fresh, single-use sign-in
  auth.Nonce = jollop::testing::UniqueNonce();
  // The signature covers these exact bytes, so the message is written once and the same string is
  // signed and posted.
  const std::string body = server::Msg::Write(auth);
  headers.emplace("Token", GameServer::AuthSignature(body, jollop::testing::kTestSigningKey));
  auto res = client.Post(GameServer::kAuthPath, headers, body, "application/json;charset=utf-8");
  // No answer and a status other than 200 both give "". A refusal by the game's own rules arrives
  // with status 200 and a code in the body.
  if (!res || res->status != 200) return {};
  const server::Message m = server::Msg::Parse(res->body);
  if (auto* data = std::get_if<server::UserData>(&m)) {
    // The access token travels in a response header, while the user's id is in the body. Neither
    // output is touched when the sign-in is refused.
    if (token) *token = res->get_header_value("Token");
    if (user) *user = data->UserId.value_or("");
    return "UserData";
  }
  return std::get<server::ResultCode>(m).Code.value_or("");
}

// Posts one message under an access token and returns the answer's code. In these tests 1005 is a
// job that was taken, 1003 a refused token, 1006 a cash-out with nothing earned, 1008 an older
// version and 1010 a failure of the store. Transport failures come back as words, so they cannot
// be mistaken for a code.
std::string Job(httplib::SSLClient& client, const std::string& token, const server::Message& message) {
  auto res = client.Post(GameServer::kJobPath, {{"Token", token}}, server::Msg::Write(message),
                         "application/json;charset=utf-8");
  if (!res) return "no answer";
  if (res->status != 200) return "HTTP " + std::to_string(res->status);
  return std::get<server::ResultCode>(server::Msg::Parse(res->body)).Code.value_or("");
}

// Takes the resident memory from the kernel's status file. "VmRSS:" is six characters long; atol
// skips the blanks after it and stops before the unit. The result is -1 when the process is gone.
long RssKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return -1;
}

// Uses a client of its own for each call, so a test can read the counters without disturbing the
// connection it is examining. A failed fetch gives an empty page, which Metric turns into -1.
std::string MetricsPage(const ServerProcess& server) {
  auto res = Client(server)->Get(GameServer::kMetricsPath);
  return res && res->status == 200 ? res->body : "";
}

// The series must be spelled as on the page, labels included. The blank added to the name stops a
// longer name from matching: for "jollop_store_up", 15 characters, the line "jollop_store_up 1" is
// read from offset 16 and gives 1. A missing series gives -1, so it cannot pass for a counter at
// zero.
double Metric(const std::string& page, const std::string& series) {
  std::istringstream in(page);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(series + " ")) return std::atof(line.c_str() + series.size() + 1);
  return -1;
}

// Writes to a connection the server has cut must fail, not end the test.
const bool kIgnoreSigpipe = [] {
  // With the signal ignored, a write to a closed connection returns an error, which Send reports
  // as false.
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

// Holding 1,200 connections needs more descriptors than the usual 1,024.
void RaiseDescriptorLimit() {
  // Raises the soft limit to the hard one, which needs no privilege. A child process inherits the
  // limit, so this must run before the Fixture starts the server, which needs as many descriptors
  // as the test.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

// A running server with its folder. The constructor returns after Start(), so a test can connect
// at once or take its memory baseline.
struct Fixture {
  // On a SQLite file of its own, or on `database`.
  explicit Fixture(const std::string& extraConfig, std::string database = {}) {
    if (database.empty()) database = "sqlite:" + (dir.path() / "server.sqlite").string();
    server = std::make_unique<ServerProcess>(
        ServerProcess::Options{database, dir.path() / "server", extraConfig, /*quiet=*/false});
    server->Start();
  }
  // Declared before the server and therefore destroyed after it: the server goes first, then the
  // folder with its database.
  TempDir dir;
  std::unique_ptr<ServerProcess> server;
};

TEST(ServerFrontTest, TricklingAndIdleConnectionsDoNotKeepAPlayerFromSigningIn) {
  RaiseDescriptorLimit();
  // The default caps and worker count; time-outs long enough to hold the crowd for the test.
  Fixture f(R"({"readTimeoutSeconds": 60, "idleTimeoutSeconds": 60})");
  // Taken before the first connection, so the difference later is the cost of the crowd and of the
  // sign-ins.
  const long rssBefore = RssKilobytes(f.server->pid());

  // 200 TLS connections that send one header line a second, and 1,000 TCP connections
  // that send nothing, spread over addresses so that the per-address cap admits them.
  std::vector<std::unique_ptr<TlsConnection>> trickling;
  for (int i = 0; i < 200; ++i) {
    trickling.push_back(std::make_unique<TlsConnection>(*f.server, "127.0.1." + std::to_string(1 + i / 50)));
    ASSERT_TRUE(trickling.back()->ok()) << "trickling connection " << i;
    // The blank line that would end the header is never sent, so the server has to keep each of
    // these requests open.
    ASSERT_TRUE(trickling.back()->Send("POST /metrix/auth HTTP/1.1\r\nHost: localhost\r\n"));
  }
  std::vector<int> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(Connect(f.server->port(), "127.0.2." + std::to_string(1 + i / 50)));
    ASSERT_GE(idle.back(), 0) << "idle connection " << i;
  }
  std::atomic<bool> stop{false};
  // Until the join below, the trickling connections belong to this thread, because an SSL object
  // must not be used from two threads at once. Only EXPECT may be used in between: an ASSERT would
  // return with the thread still joinable, which ends the whole process.
  std::thread trickle([&] {
    for (int line = 0; !stop && line < 120; ++line) {  // two minutes at most
      for (auto& c : trickling) c->Send("X-Slow-" + std::to_string(line) + ": a\r\n");
      // The one-second pause is cut into tenths so that the join does not wait long once `stop` is
      // set.
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
  });

  // The server really holds them all while the player signs in.
  const auto held = Clock::now() + 30s;
  // connect() succeeds as soon as the kernel has queued a connection, before the server has
  // accepted it, so the server's own count is polled.
  while (Metric(MetricsPage(*f.server), "jollop_connections_open") < 1200 && Clock::now() < held)
    std::this_thread::sleep_for(50ms);
  EXPECT_GE(Metric(MetricsPage(*f.server), "jollop_connections_open"), 1200);
  std::vector<double> ms;
  for (int i = 0; i < 20; ++i) {
    auto client = Client(*f.server);  // a new connection each time, as a player arriving
    const auto start = Clock::now();
    EXPECT_EQ(SignIn(*client, "player-" + std::to_string(i)), "UserData") << "sign-in " << i;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // Read before `stop` is set, while the crowd is still connected.
  const long rssHeld = RssKilobytes(f.server->pid());
  stop = true;
  trickle.join();
  std::sort(ms.begin(), ms.end());
  std::printf("sign-in with 200 trickling + 1000 idle connections held: median %.1f ms, max %.1f ms; "
              "server RSS %ld kB before, %ld kB while held\n",
              ms[ms.size() / 2], ms.back(), rssBefore, rssHeld);
  // A sanitizer build's server keeps shadow memory and a quarantine for every buffer, a few
  // times what the plain build needs.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kHeldBudgetKb = 1024 * 1024;
#else
  // In kilobytes, as RssKilobytes reports: 256 MB over 1,200 connections is about 218 kB for each.
  constexpr long kHeldBudgetKb = 256 * 1024;
#endif
  EXPECT_LT(rssHeld - rssBefore, kHeldBudgetKb) << "1,200 waiting connections cost more than " << kHeldBudgetKb / 1024
                                                << " MB";
  // These are bare descriptors with no owner to close them, unlike the TLS connections.
  for (int fd : idle) close(fd);
}

// Two ways to overfill a header: an endless run of long lines, which must end in a cut connection,
// and a finished request with too many short lines, which must get an answer. Memory is compared
// across both.
TEST(ServerFrontTest, AHeaderFloodIsCutAtTheCapAndMemoryStaysFlat) {
  Fixture f("{}");
  const long rssBefore = RssKilobytes(f.server->pid());
  {
    TlsConnection flood(*f.server);
    ASSERT_TRUE(flood.ok());
    ASSERT_TRUE(flood.Send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n"));
    // Each line is 8 + 8,192 + 2 = 8,202 bytes, so about 32,700 of them would reach the give-up
    // mark.
    const std::string line = "X-Fill: " + std::string(8192, 'a') + "\r\n";
    std::size_t sent = 0;
    constexpr std::size_t kGiveUp = 256u << 20;  // 256 MB: the server never cut it
    while (sent < kGiveUp && flood.Send(line)) sent += line.size();
    EXPECT_LT(sent, kGiveUp) << "the server kept reading header lines";
    // The figure includes bytes that were still in socket buffers at the cut, so it is more than
    // the server itself took in.
    std::printf("header flood: the server cut the connection after %zu kB were sent\n", sent / 1024);
  }
  // Many short header lines are refused by their count, with an answer.
  TlsConnection many(*f.server);
  ASSERT_TRUE(many.ok());
  std::string request = "GET /healthz HTTP/1.1\r\nHost: localhost\r\n";
  // With Host the request has 101 header lines, all of them tiny, so their number and not their
  // size must trigger the refusal.
  for (int i = 0; i < 100; ++i) request += "X-" + std::to_string(i) + ": 1\r\n";
  ASSERT_TRUE(many.Send(request + "\r\n"));
  EXPECT_TRUE(many.ReadAll().starts_with("HTTP/1.1 431")) << "100 header lines were taken";
  const long rssAfter = RssKilobytes(f.server->pid());
  // Both figures are in kilobytes, so the allowance is 64 MB, a quarter of what the first loop was
  // ready to send.
  EXPECT_LT(rssAfter - rssBefore, 64 * 1024) << "RSS " << rssBefore << " kB -> " << rssAfter << " kB";
  // And the server still serves.
  EXPECT_EQ(SignIn(*Client(*f.server), "after-flood"), "UserData");
}

TEST(ServerFrontTest, RequestBytesHeldInAllAreCappedAndFreedWithTheirConnection) {
  // Room for one large body at a time.
  Fixture f(R"({"maxBodyBytes": 700000, "maxBufferedBytes": 1048576})");
  // One body of 600,000 bytes fits both limits, but two make 1,200,000 and pass the 1,048,576
  // allowed in all. "Connection: close" lets ReadAll end with the answer instead of waiting for a
  // time-out.
  const std::string head =
      "POST /metrix/auth HTTP/1.1\r\nHost: localhost\r\nContent-Length: 600000\r\nConnection: close\r\n\r\n";
  auto buffered = [&] { return Metric(MetricsPage(*f.server), "jollop_buffered_bytes"); };
  // The condition is tested once more after the loop, so the result is its state at the end and
  // not merely whether time ran out.
  auto waitFor = [&](auto done) {
    const auto deadline = Clock::now() + 30s;
    while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    return done();
  };
  auto holding = std::make_unique<TlsConnection>(*f.server);
  ASSERT_TRUE(holding->ok());
  ASSERT_TRUE(holding->Send(head + std::string(300000, 'a')));  // half its body, then nothing
  // Only 300,000 bytes of body were sent, yet the gauge must reach 600,000: the announced length
  // is charged as a whole. The second request can therefore be refused before its bytes are in.
  ASSERT_TRUE(waitFor([&] { return buffered() >= 600000; })) << buffered();
  {
    TlsConnection second(*f.server);
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(second.Send(head + std::string(300000, 'b')));
    EXPECT_TRUE(second.ReadAll().starts_with("HTTP/1.1 503")) << "a second large body was buffered past the cap";
  }
  // Exactly one, so the first request, which is still waiting, was not counted as refused.
  EXPECT_EQ(Metric(MetricsPage(*f.server), "jollop_requests_over_buffer_budget_total"), 1);
  // The held bytes go with their connection, and a large body is taken again.
  holding.reset();
  // The server learns of the closed connection in its own time, so the third request waits until
  // the gauge has dropped.
  ASSERT_TRUE(waitFor([&] { return buffered() < 100000; })) << buffered();
  TlsConnection third(*f.server);
  ASSERT_TRUE(third.ok());
  // The body is not a valid message, but that is reported inside a 200 answer; a 503 here would
  // mean that the budget was still taken.
  ASSERT_TRUE(third.Send(head + std::string(600000, 'c')));
  EXPECT_TRUE(third.ReadAll().starts_with("HTTP/1.1 200")) << "the cap was not given back";
}

TEST(ServerFrontTest, IdleAndTricklingConnectionsAreClosedAtTheirTimeOuts) {
  Fixture f(R"({"readTimeoutSeconds": 2, "idleTimeoutSeconds": 2})");
  // The flags pick the path through the loop: without `tls` only a bare TCP connection is made,
  // and the other two say what is sent after the handshake.
  struct Case {
    const char* what;
    bool tls;       // handshake done
    bool trickle;   // keeps sending header lines, never finishing the request
    bool request;   // one full request first, then idle on the kept-alive connection
  };
  for (const Case& c : {Case{"no handshake", false, false, false}, Case{"idle after handshake", true, false, false},
                        Case{"trickling header", true, true, false}, Case{"idle after a request", true, false, true}}) {
    SCOPED_TRACE(c.what);
    if (!c.tls) {
      const int fd = Connect(f.server->port());
      ASSERT_GE(fd, 0);
      EXPECT_TRUE(ClosedByServer(fd));
      close(fd);
      continue;
    }
    TlsConnection conn(*f.server);
    ASSERT_TRUE(conn.ok());
    // After the answer the kept-alive connection sits idle until closed.
    if (c.request) {
      ASSERT_TRUE(conn.Send("GET /times.php HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    }
    if (c.trickle) {
      ASSERT_TRUE(conn.Send("POST /metrix/auth HTTP/1.1\r\n"));
      bool open = true;
      // A line every 100 ms never leaves a gap of two seconds, so a limit on silence alone would
      // not end this request; its reading time as a whole must be limited. The first sends after
      // the close may still succeed, hence the loop until one fails.
      for (int i = 0; i < 300 && open; ++i) {  // 30 s at most
        open = conn.Send("X-Slow: a\r\n");
        std::this_thread::sleep_for(100ms);
      }
      EXPECT_FALSE(open) << "a request trickling for 30 s was still being read";
    } else {
      const std::string rest = conn.ReadAll();
      // ReadAll also returns after 30 silent seconds, so this check tells a closed connection from
      // one that was merely quiet.
      EXPECT_TRUE(conn.closedByServer());
      if (c.request) EXPECT_TRUE(rest.starts_with("HTTP/1.1 200")) << rest;
      else EXPECT_EQ(rest, "");
    }
  }
  // One for each of the four cases, all of which ran against the same server.
  EXPECT_GE(Metric(MetricsPage(*f.server), "jollop_connections_timed_out_total"), 4);
}

TEST(ServerFrontTest, AClientWaitingToSendItsBodyIsToldToGoOn) {
  Fixture f("{}");
  TlsConnection conn(*f.server);
  ASSERT_TRUE(conn.ok());
  const std::string body = R"({"name":"AuthRequest"})";
  ASSERT_TRUE(conn.Send("POST /metrix/auth HTTP/1.1\r\nHost: localhost\r\nExpect: 100-continue\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n"));
  // The body has not been sent yet, so this answer can only come from the header. Comparing the
  // whole text also rules out extra header lines in the interim response.
  EXPECT_EQ(conn.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(conn.Send(body));
  // ReadUntil stopped right after the interim response, so this starts with the final one. Only
  // its status matters here, not whether the sign-in was accepted.
  EXPECT_TRUE(conn.ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 200")) << "no answer after the body";
}

TEST(ServerFrontTest, OneAddressCannotHoldMoreThanItsConnections) {
  Fixture f(R"({"connectionsPerAddress": 3, "readTimeoutSeconds": 60})");
  std::vector<std::unique_ptr<TlsConnection>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<TlsConnection>(*f.server, "127.0.3.1"));
    EXPECT_TRUE(held.back()->ok()) << i;
  }
  TlsConnection fourth(*f.server, "127.0.3.1");
  // The refusal shows as a handshake that does not complete; the TCP connection itself may well
  // have been made.
  EXPECT_FALSE(fourth.ok()) << "a fourth connection of one address was served";
  TlsConnection other(*f.server, "127.0.3.2");
  EXPECT_TRUE(other.ok()) << "another address was refused";
  // A closed connection frees its place.
  held.pop_back();
  const auto deadline = Clock::now() + 30s;
  bool admitted = false;
  // The server needs a moment to notice the closed connection, so the attempt is repeated. Each
  // attempt is a temporary that is destroyed at the end of its statement and so gives back its own
  // place.
  while (!admitted && Clock::now() < deadline) {
    admitted = TlsConnection(*f.server, "127.0.3.1").ok();
    if (!admitted) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(admitted);
}

TEST(ServerFrontTest, RateLimitsCountTheForwardedClientOnlyBehindATrustedProxy) {
  // One sign-in: the forwarded header it carries and the result expected from SignIn, where "1007"
  // is the refusal over the limit.
  struct Step {
    const char* forwardedFor;
    const char* expected;
  };
  struct Case {
    std::string config;
    std::vector<Step> steps;
  };
  // The zero for devices does not mean that none may sign in: the first steps of both cases expect
  // success under it.
  const std::string limits = R"("rateLimits": {"requestsPerAddressPerMinute": 2, "authPerDevicePerMinute": 0})";
  const Case cases[] = {
      {R"({"trustedProxies": ["127.0.0.0/8"], )" + limits + "}",
       {{"203.0.113.5", "UserData"},
        {"203.0.113.5", "UserData"},
        {"203.0.113.5", "1007"},
        {"203.0.113.6", "UserData"},
        // What the client wrote left of the proxy's entry is not believed.
        {"198.51.100.1, 203.0.113.5", "1007"}}},
      {"{" + limits + "}",  // no trusted proxy: the header is ignored, the socket peer counts
       {{"203.0.113.5", "UserData"}, {"203.0.113.6", "UserData"}, {"203.0.113.7", "1007"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // A new server for each case, so the counts start from nothing.
    Fixture f(c.config);
    auto client = Client(*f.server);
    int i = 0;
    for (const Step& s : c.steps)
      EXPECT_EQ(SignIn(*client, "device-" + std::to_string(i++), {{"X-Forwarded-For", s.forwardedFor}}), s.expected)
          << s.forwardedFor;
  }
}

// The order matters: the signal comes while a header is incomplete, the idle connections must
// close, and only then is the header finished and its answer read.
TEST(ServerFrontTest, SigtermFinishesTheRequestInFlightClosesIdleConnectionsAndExitsZero) {
  Fixture f("{}");
  std::vector<std::unique_ptr<TlsConnection>> idle;
  for (int i = 0; i < 10; ++i) {
    idle.push_back(std::make_unique<TlsConnection>(*f.server));
    ASSERT_TRUE(idle.back()->ok());
  }
  // A request under way: its head is half sent when the signal comes.
  TlsConnection inFlight(*f.server);
  ASSERT_TRUE(inFlight.ok());
  ASSERT_TRUE(inFlight.Send("GET /times.php HTTP/1.1\r\nHost: localhost\r\n"));
  std::this_thread::sleep_for(200ms);  // let the server read the first lines
  // Runs beside the test because the request must be completed while the server is stopping. The
  // future's destructor waits for the call, so even an early return from an ASSERT does not leave
  // it running on a destroyed Fixture.
  auto exitCode = std::async(std::launch::async, [&] { return f.server->Terminate(60); });
  const auto deadline = Clock::now() + 30s;
  // Waits until the server has logged the signal. Finishing the header earlier could get an
  // ordinary answer and prove nothing about the stop.
  while (f.server->Log().find("\"stopping\"") == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  for (auto& c : idle) EXPECT_TRUE(ClosedByServer(c->fd()));
  ASSERT_TRUE(inFlight.Send("X-Last: 1\r\n\r\n"));
  const std::string answer = inFlight.ReadAll();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  // Tells the client not to send another request on a connection that is about to go away.
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  EXPECT_EQ(exitCode.get(), 0);
  // Looked for after the exit code has arrived, when the server has written its last line.
  EXPECT_NE(f.server->Log().find("\"event\":\"stopped\""), std::string::npos) << f.server->Log();
}

TEST(ServerFrontTest, HealthMetricsAndLogLinesDescribeEachRequestWithoutTheEmail) {
  Fixture f("{}");
  auto client = Client(*f.server);
  auto health = client->Get(GameServer::kHealthPath);
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok\n");
  std::string token, user;
  ASSERT_EQ(SignIn(*client, "observed", {}, &token, &user), "UserData");
  server::CashOutData cash;
  cash.UserId = user;
  cash.CashOutType = 3;
  cash.Email = "player.one@example.com";
  cash.GameId = "com.jollop.game";
  EXPECT_EQ(Job(*client, token, cash), "1006");  // nothing earned yet

  const std::string page = MetricsPage(*f.server);
  std::printf("metrics page after a sign-in and a refused cash-out:\n%s\n", page.c_str());
  struct Series {
    const char* name;
    double value;
  };
  // A successful sign-in is counted under code 1005 although its body carries the player's data.
  // The "+Inf" bucket of a histogram holds every observation, so it must equal the count. The
  // expected zeros also prove that the series exist, since a missing one reads as -1.
  for (const Series& s : {Series{R"(jollop_requests_total{route="/metrix/auth",code="1005"})", 1},
                          Series{R"(jollop_requests_total{route="/metrix/knife",code="1006"})", 1},
                          Series{R"(jollop_request_duration_seconds_count{route="/metrix/auth"})", 1},
                          Series{R"(jollop_request_duration_seconds_bucket{route="/metrix/auth",le="+Inf"})", 1},
                          Series{"jollop_store_errors_total", 0}, Series{"jollop_cashouts_pending", 0},
                          Series{"jollop_ledger_dollar_cents", 0}, Series{"jollop_store_up", 1}})
    EXPECT_EQ(Metric(page, s.name), s.value) << s.name;
  EXPECT_NE(page.find("# TYPE jollop_request_duration_seconds histogram"), std::string::npos);

  // Every request's line has its id and latency; the handler's own lines share the id.
  const std::string log = f.server->Log();
  EXPECT_EQ(log.find("player.one@example.com"), std::string::npos) << log;
  // The masked form must be present, so the test cannot pass merely because the cash-out was never
  // logged.
  EXPECT_NE(log.find("p***@example.com"), std::string::npos) << log;
  std::istringstream lines(log);
  std::string line;
  int requests = 0;
  std::set<std::string> ids;
  std::string cashoutId;
  while (std::getline(lines, line)) {
    // Parsing without exceptions turns a line that is not JSON into a value that is no object, and
    // the next line skips it.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    if (j.value("event", "") == "request") {
      ++requests;
      EXPECT_TRUE(j.contains("ms") && j["ms"].is_number()) << line;
      // ASSERT and not EXPECT, because the next statement reads this key.
      ASSERT_TRUE(j.contains("request")) << line;
      ids.insert(j["request"].get<std::string>());
    }
    // Stays empty when the line or its id is missing, and then the last check fails, because an
    // empty id is not in the set.
    if (j.value("event", "") == "cashout") cashoutId = j.value("request", "");
  }
  EXPECT_EQ(requests, 2);  // sign-in and cash-out; the health and metrics pages are counted, not logged
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_TRUE(ids.count(cashoutId)) << "the cash-out line has no request id of its own request";
}

TEST(ServerFrontTest, AStoreFailureReachesTheGameAs1010AndSignInStillWorks) {
  Fixture f("{}");
  auto client = Client(*f.server);
  std::string token, user;
  ASSERT_EQ(SignIn(*client, "unlucky", {}, &token, &user), "UserData");
  // The history table disappears under the running server: uploads fail in the store.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.dir.path() / "server.sqlite").c_str(), &db), SQLITE_OK);
  // The running server has the same file open, so the statement waits up to ten seconds for a lock
  // instead of failing at once.
  sqlite3_busy_timeout(db, 10000);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE user_data_history", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  server::UserData upload;
  upload.UserId = user;
  upload.Version = 1;
  upload.GameData = "a new copy for the history";
  EXPECT_EQ(Job(*client, token, upload), "1010");
  EXPECT_EQ(SignIn(*client, "unlucky"), "UserData");
  // Exactly one: the failed upload is counted once and the sign-in after it adds nothing.
  EXPECT_EQ(Metric(MetricsPage(*f.server), "jollop_store_errors_total"), 1);
}

TEST(ServerFrontTest, AnAccessTokenVerifiesWithoutARowAndAnAlteredOneIsRefused) {
  Fixture f("{}");
  auto client = Client(*f.server);
  std::string token, user, otherToken, other;
  ASSERT_EQ(SignIn(*client, "signed", {}, &token, &user), "UserData");
  // This second player only supplies a real user id for the forged token below.
  ASSERT_EQ(SignIn(*client, "someone", {}, &otherToken, &other), "UserData");
  // The store keeps no token: the token alone names its user and expiry.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.dir.path() / "server.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM access_tokens", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  server::UserData upload;
  upload.UserId = user;
  upload.Version = 1;
  upload.GameData = "kept";
  // The upload succeeds with every token row gone, so the check cannot depend on them.
  EXPECT_EQ(Job(*client, token, upload), "1005");

  // The token is taken apart from the right: "1.", the user, the expiry, the MAC. In
  // "1.U.1700000000.ab" macAt is 14 and expiresAt is 3, so `later` becomes "1.U.99999999999.ab"
  // and `foreignUser` keeps ".1700000000.ab" behind the other id.
  const auto macAt = token.rfind('.');
  const auto expiresAt = token.rfind('.', macAt - 1);
  std::string flipped = token;
  // Picks a character that surely differs from the present one, whatever that is.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  const std::string later = token.substr(0, expiresAt + 1) + "99999999999" + token.substr(macAt);
  const std::string foreignUser = "1." + other + token.substr(expiresAt);
  struct Case {
    const char* what;
    std::string token;
  };
  for (const Case& c : {Case{"a changed MAC", flipped}, Case{"a later expiry", later},
                        Case{"another user under this MAC", foreignUser}, Case{"the MAC cut short", token.substr(0, macAt + 10)},
                        Case{"no MAC", token.substr(0, macAt)}, Case{"only the form", "1."}, Case{"dots only", "1..."}}) {
    // Newer than the stored version 1, so a valid token would let the upload through and the
    // refusal can only come from the token.
    upload.Version = 2;
    EXPECT_EQ(Job(*client, c.token, upload), "1003") << c.what;
  }
}

class UploadHistoryTest : public ::testing::TestWithParam<jollop::testing::Backend> {};

TEST_P(UploadHistoryTest, IdenticalUploadsStoreNoCopyAndHistoryKeepsTheNewestAndTheCashedOut) {
  // Declared before the Fixture, so the database folder outlives the server that uses it.
  TempDir databaseDir;
  std::string why;
  const std::string database = jollop::testing::FreshDatabase(GetParam(), databaseDir.path().string(), &why);
  // An empty name means that this backend cannot be had here, which skips the test with the reason
  // instead of failing it.
  if (database.empty()) GTEST_SKIP() << why;
  Fixture f(R"({"historyVersions": 3, "rateLimits": {"cashOutsPerUserPerHour": 0}})", database);
  auto client = Client(*f.server);
  std::string token, user;
  ASSERT_EQ(SignIn(*client, "grower", {}, &token, &user), "UserData");
  // The game data tells copies apart (an upload's balances are not the store's to keep).
  auto upload = [&](int version, char content, server::Text name = {}) {
    server::UserData d;
    d.UserId = user;
    d.Version = version;
    d.Coin = 10;
    d.Dollar = 150;
    d.UserName = std::move(name);
    d.GameData = std::string(100000, content);  // a big profile: copies would show
    return Job(*client, token, d);
  };
  // Asks through the server's own command, so the check works alike for both backends. The
  // expected lists below are newest first.
  auto versions = [&] {
    const auto out = f.server->Command({"users", "history", user});
    std::vector<int> v;
    const auto history = nlohmann::json::parse(out.output);
    for (const auto& e : history["versions"]) v.push_back(e["version"].get<int>());
    return v;
  };
  ASSERT_EQ(upload(1, 'g'), "1005");
  for (int version = 2; version <= 20; ++version) ASSERT_EQ(upload(version, 'g'), "1005");  // the same again
  // Nineteen repeats were accepted, yet the only copy still carries the version it was first
  // stored under.
  EXPECT_EQ(versions(), (std::vector<int>{1})) << "identical uploads were stored";

  // The copy current at the cash-out (version 21) outlives the newest three.
  ASSERT_EQ(upload(21, 'h'), "1005");
  // Gives the player something to cash out; without it the request below would be refused for want
  // of earnings.
  ASSERT_EQ(f.server->Command({"ledger", "adjust", user, "0", "15000", "test grant"}).exitCode, 0);
  server::CashOutData cash;
  cash.UserId = user;
  cash.CashOutType = 3;
  cash.Email = "grower@example.com";
  cash.GameId = "com.jollop.game";
  ASSERT_EQ(Job(*client, token, cash), "1005");
  // Pruned at every eighth version: at 32 only the newest three and the cashed-out one stay.
  for (int version = 22; version <= 32; ++version) ASSERT_EQ(upload(version, static_cast<char>('A' + version - 22)), "1005");
  // Versions 22 to 32 carry the letters A to K, so each was stored. Version 1 and those from 22 to
  // 29 are gone, while 21 stays because the cash-out refers to it.
  EXPECT_EQ(versions(), (std::vector<int>{32, 31, 30, 21}));
  // An older version is refused and stores nothing; a new name alone is a new copy.
  EXPECT_EQ(upload(31, 'z'), "1008");
  EXPECT_EQ(versions(), (std::vector<int>{32, 31, 30, 21}));
  // K is also the letter of version 32, so the name is the only change, and that is enough for a
  // new copy.
  ASSERT_EQ(upload(33, 'K', "Grower"), "1005");
  ASSERT_EQ(upload(34, 'K', "Grower"), "1005");
  // Version 34 matched version 33 and stored no copy, but it still moved the player's current
  // version on, so 33 is now too old.
  EXPECT_EQ(upload(33, 'K', "Grower"), "1008") << "an older copy identical to the stored one";
  // Five entries and not four, because the next pruning is not due until version 40.
  EXPECT_EQ(versions(), (std::vector<int>{33, 32, 31, 30, 21}));
}

INSTANTIATE_TEST_SUITE_P(Stores, UploadHistoryTest,
                         ::testing::Values(jollop::testing::Backend::Sqlite, jollop::testing::Backend::Postgres),
                         [](const auto& info) { return jollop::testing::BackendName(info.param); });

TEST(ServerStorageTest, AFullDiskFailsUploadsWith1010UntilSpaceReturns) {
  // A small file system of its own, which only root may mount.
  TempDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directories(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
  // Declared after `dir`, so it unmounts before the folder is removed. The lazy unmount works even
  // if something still has a file open there.
  struct Unmount {
    fs::path path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  {
    // Only the database lies on the small disk; the server's own folder is outside it, so filling
    // the disk strikes the store alone. The enclosing block ends the server before the unmount.
    ServerProcess server(
        ServerProcess::Options{"sqlite:" + (disk / "server.sqlite").string(), dir.path() / "server", "{}", false});
    server.Start();
    auto client = Client(server);
    std::string token, user;
    ASSERT_EQ(SignIn(*client, "cramped", {}, &token, &user), "UserData");
    int version = 0;
    auto upload = [&] {
      server::UserData d;
      d.UserId = user;
      // Rises even when the upload fails, so the next attempt is never refused as an old version.
      // The letter changes with it, so no upload can pass as identical and skip the write.
      d.Version = ++version;
      d.Coin = version;
      d.GameData = std::string(256 * 1024, static_cast<char>('a' + version % 26));
      return Job(*client, token, d);
    };
    ASSERT_EQ(upload(), "1005");
    // Fill the disk to the last byte.
    const fs::path filler = disk / "filler";
    {
      std::FILE* f = std::fopen(filler.c_str(), "wb");
      ASSERT_TRUE(f);
      const std::string block(64 * 1024, 'x');
      // Flushing after every block makes a full disk show up here; otherwise the bytes could sit
      // in the stdio buffer and the loop would run on.
      while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
      }
      std::fclose(f);
    }
    EXPECT_EQ(upload(), "1010");
    // The second failure shows that the first did not change how the server answers, and it feeds
    // the error count checked at the end.
    EXPECT_EQ(upload(), "1010");
    auto health = client->Get(GameServer::kHealthPath);
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200) << "reads stopped with the disk full";
    // A known player still signs in, and its new token needs no row; a new player needs
    // the disk. The nonce of the full-disk sign-in is still taken once.
    server::AuthRequest again;
    again.DeviceId = "cramped";
    again.FacebookId = "";
    again.GameId = "com.jollop.game";
    again.Time = static_cast<std::int64_t>(std::time(nullptr));
    again.Nonce = jollop::testing::UniqueNonce();
    const std::string body = server::Msg::Write(again);
    // SignIn makes a new nonce at every call, so a replay needs this variant, which posts a given
    // body again unchanged.
    auto signIn = [&](const std::string& text, std::string* fresh) {
      auto res = client->Post(GameServer::kAuthPath, {{"Token", GameServer::AuthSignature(text, jollop::testing::kTestSigningKey)}},
                              text, "application/json;charset=utf-8");
      if (!res || res->status != 200) return std::string("no answer");
      const server::Message m = server::Msg::Parse(res->body);
      if (std::holds_alternative<server::UserData>(m)) {
        if (fresh) *fresh = res->get_header_value("Token");
        return std::string("UserData");
      }
      return std::get<server::ResultCode>(m).Code.value_or("");
    };
    std::string fullDiskToken;
    EXPECT_EQ(signIn(body, &fullDiskToken), "UserData") << server.Log();
    EXPECT_EQ(signIn(body, nullptr), "1003") << "a replayed sign-in was taken while the disk was full";
    EXPECT_EQ(SignIn(*client, "newcomer"), "1010");
    EXPECT_EQ(upload(), "1010");
    // Space returns: the server writes again by itself, with the token issued meanwhile,
    // and the nonce it kept in memory reaches the store.
    fs::remove(filler);
    // `upload` captured the token by reference, so from here on it uses the one issued while the
    // disk was full.
    token = fullDiskToken;
    EXPECT_EQ(upload(), "1005");
    EXPECT_EQ(SignIn(*client, "newcomer"), "UserData");
    // The very body used on the full disk, still refused after later writes have succeeded.
    EXPECT_EQ(signIn(body, nullptr), "1003");
    EXPECT_GE(Metric(MetricsPage(server), "jollop_store_errors_total"), 2);
  }
}

TEST(ServerFilesTest, TheDatabaseIsPrivateAndTheDevCertificateIsALeafOfItsOwnAuthority) {
  Fixture f("{}");
  struct stat st {};
  ASSERT_EQ(stat((f.dir.path() / "server.sqlite").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // SQLite makes these companion files only in some modes and may remove them, so a missing one is
  // passed over; one that exists must give group and others nothing.
  for (const char* suffix : {"-wal", "-shm"})
    if (stat((f.dir.path() / (std::string("server.sqlite") + suffix)).c_str(), &st) == 0) {
      EXPECT_EQ(st.st_mode & 077, 0u) << suffix;
    }

  // Returns null when the file is missing or holds no PEM certificate. The caller frees the
  // result.
  auto load = [](const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    X509* cert = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file) std::fclose(file);
    return cert;
  };
  X509* leaf = load(f.server->serverCertificatePath());
  X509* ca = load(f.server->certificatePath());
  ASSERT_TRUE(leaf && ca);
  EXPECT_EQ(X509_check_ca(leaf), 0) << "the server's certificate can sign others";
  EXPECT_NE(X509_check_ca(ca), 0);
  // Compares names and key identifiers but not the signature; the verified handshakes of
  // TlsConnection cover that.
  EXPECT_EQ(X509_check_issued(ca, leaf), X509_V_OK);
  // Rules out a single self-signed certificate standing in both places.
  EXPECT_NE(X509_cmp(ca, leaf), 0);
  X509_free(leaf);
  X509_free(ca);

  // TLS 1.2 offers no suite without forward secrecy or without AEAD.
  for (const char* suite : {"AES128-SHA", "ECDHE-RSA-AES128-SHA", "ECDHE-ECDSA-AES128-SHA", "AES128-GCM-SHA256"}) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // Without this cap the handshake could settle on TLS 1.3, whose suites the cipher list does
    // not govern, and succeed whatever is named here.
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(ctx, suite);
    const int fd = Connect(f.server->port());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // No verification is asked for on this context, so an unknown authority cannot be the cause of
    // the failure.
    EXPECT_NE(SSL_connect(ssl), 1) << suite << " was accepted";
    SSL_free(ssl);
    close(fd);
    SSL_CTX_free(ctx);
  }
  // The counterpart to the loop: the same set-up with an accepted suite must connect, which shows
  // that the refusals were about the suites and not about TLS 1.2 as such.
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_cipher_list(ctx, "ECDHE-ECDSA-AES128-GCM-SHA256");
  const int fd = Connect(f.server->port());
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  EXPECT_EQ(SSL_connect(ssl), 1) << "TLS 1.2 with ECDHE and AES-GCM was refused";
  SSL_free(ssl);
  close(fd);
  SSL_CTX_free(ctx);
}

}  // namespace
}  // namespace jollop::gameserver
