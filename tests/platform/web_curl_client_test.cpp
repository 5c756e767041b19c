/*
 * Runs the curl-based web client against a real HTTP or HTTPS server on the loopback interface.
 * Send starts a request, the transfer proceeds in the background, and the callback runs when the
 * test thread calls Poll; Fetch and PollUntil wrap that cycle for tests that need one answer.
 * Server handlers run on other threads, so the state they share with the tests is atomic, while
 * the client callbacks write to plain locals. The TLS tests start a separate server for each
 * fetch, with certificates made once for the suite.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/desktop/curl_web_client.h"
#include "web_loopback_server.h"

namespace jollop::platform::desktop {
namespace {

using Result = WebResponse::Result;
using namespace std::chrono_literals;
using jollop::test::LoopbackServer;
using jollop::test::TempDir;

// Polls until `done` holds, for at most 15 s of wall time.
template <typename Pred>
bool PollUntil(WebClient& client, Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  // The condition is tested before the deadline, so an answer delivered by the last Poll still
  // counts. If it already holds, the client is not polled at all.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    client.Poll();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Turns the asynchronous Send into a blocking call. It uses EXPECT because ASSERT cannot be used
// in a function that returns a value; without an answer the caller gets a default response and its
// own checks go on.
WebResponse Fetch(WebClient& client, WebRequest request) {
  std::optional<WebResponse> answer;
  client.Send(std::move(request), [&](const WebResponse& r) { answer = r; });
  EXPECT_TRUE(PollUntil(client, [&] { return answer.has_value(); })) << "no completion";
  return answer.value_or(WebResponse{});
}

// The default of 10 s is below PollUntil's 15 s, so a stalled request ends with its own time-out
// error before the polling gives up. The method keeps its default; POST tests set it afterwards.
WebRequest Get(std::string url, double timeout = 10) {
  WebRequest request;
  request.url = std::move(url);
  request.timeoutSeconds = timeout;
  return request;
}

// A handler that holds its answer until released (or 10 s pass), so tests can keep a
// transfer in flight.
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<int> entered{0};
  // Counts the entry before blocking, so a test that sees entered rise knows the request has
  // reached the server and is being held.
  void Wait() {
    ++entered;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!open && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  }
};

class WebClientTest : public ::testing::Test {
 protected:
  // Routes are registered before Start, so no request can arrive ahead of its handler.
  void SetUp() override {
    auto& s = server_.server();
    s.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Jollop", "yes");
      res.set_content("hello " + req.get_header_value("X-Who"), "text/plain");
    });
    // Joins content type, token and body with bars. A header that was not sent leaves its field
    // empty, which shows up as "||" in the binary body test.
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Token", "server-token");
      res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("Token") + "|" + req.body,
                      "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      gate_.Wait();
      res.set_content("late", "text/plain");
    });
    s.Get("/count", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the answer goes out: a hit proves that the request arrived, not that the
      // client has the response. Tests that need the response to be in add a short pause.
      ++hits_;
      res.set_content("counted", "text/plain");
    });
    server_.Start();
  }
  // Runs before the members are destroyed and releases any "/slow" handler still waiting, which
  // would otherwise hold its server thread for up to 10 s.
  void TearDown() override { gate_.open = true; }

  Gate gate_;
  std::atomic<int> hits_{0};
  // Declared last, so it is destroyed first, while gate_ and hits_, which its handlers use through
  // this, still exist.
  LoopbackServer server_;
};

TEST_F(WebClientTest, GetDeliversBodyStatusAndResponseHeaders) {
  CurlWebClient client;
  WebRequest request = Get(server_.Url("/hello"));
  request.headers = {{"X-Who", "player"}};
  const WebResponse response = Fetch(client, request);
  EXPECT_EQ(response.result, Result::Success) << response.error;
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "hello player");
  // The server set "X-Jollop", so this lookup must ignore case.
  EXPECT_EQ(response.Header("x-jollop"), "yes");
  EXPECT_EQ(response.Header("Content-Type"), "text/plain");
  EXPECT_EQ(client.PendingCount(), 0u);
}

TEST_F(WebClientTest, PostSendsBodyAndHeaders) {
  CurlWebClient client;
  WebRequest request = Get(server_.Url("/echo"));
  request.method = WebRequest::Method::Post;
  request.body = R"({"name":"AuthRequest","n":1})";
  request.headers = {{"Content-Type", "application/json"}, {"Token", "abc123"}};
  const WebResponse response = Fetch(client, request);
  ASSERT_EQ(response.result, Result::Success) << response.error;
  EXPECT_EQ(response.body, std::string("application/json|abc123|") + R"({"name":"AuthRequest","n":1})");
  EXPECT_EQ(response.Header("token"), "server-token");
}

TEST_F(WebClientTest, PostWithEmptyAndBinaryBodies) {
  CurlWebClient client;
  // The length 5 is needed to keep the embedded zero bytes; without it the string would end after
  // "a". The empty body checks that a POST with nothing to send still completes.
  for (const std::string& body : {std::string(), std::string("a\0b\0c", 5), std::string(200000, 'x')}) {
    WebRequest request = Get(server_.Url("/echo"));
    request.method = WebRequest::Method::Post;
    request.body = body;
    request.headers = {{"Content-Type", "application/octet-stream"}};
    const WebResponse response = Fetch(client, request);
    ASSERT_EQ(response.result, Result::Success) << response.error;
    EXPECT_EQ(response.body, "application/octet-stream||" + body) << "body of " << body.size() << " bytes";
  }
}

// A port that is bound but not listening refuses connections.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 from the zeroed address, which asks the system to pick a free one;
    // getsockname then reads which. The socket stays open until the destructor, so no other
    // process can take the port and start answering on it.
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// An HTTP answer with an error status is a ProtocolError and keeps its status and body. Where no
// complete answer arrives, or the URL is refused, the result is a ConnectionError with status 0
// and an empty body. Both kinds must carry an error text.
TEST_F(WebClientTest, FailuresAreClassified) {
  RefusingPort refusing;
  struct Case {
    const char* what;
    WebRequest request;
    Result result;
    long status;
    std::string body;
  };
  const Case cases[] = {
      {"404", Get(server_.Url("/missing")), Result::ProtocolError, 404, "not here"},
      {"500", Get(server_.Url("/broken")), Result::ProtocolError, 500, ""},
      {"refused", Get("http://127.0.0.1:" + std::to_string(refusing.port()) + "/x"), Result::ConnectionError, 0, ""},
      {"time-out", Get(server_.Url("/slow"), 0.3), Result::ConnectionError, 0, ""},
      {"malformed url", Get("http://[::1/"), Result::ConnectionError, 0, ""},
      {"not a web scheme", Get("file:///etc/hostname"), Result::ConnectionError, 0, ""},
  };
  // The time-out case needs no clock: "/slow" holds its answer until the gate opens (10 s),
  // so only an applied time-out ends the request as a connection error; a late answer
  // would arrive as a success with a body.
  CurlWebClient client;
  // One client serves all the cases in turn, so a failed request must not spoil the next one.
  for (const Case& c : cases) {
    const WebResponse response = Fetch(client, c.request);
    EXPECT_EQ(response.result, c.result) << c.what;
    EXPECT_FALSE(response.ok()) << c.what;
    EXPECT_EQ(response.status, c.status) << c.what;
    EXPECT_EQ(response.body, c.body) << c.what;
    EXPECT_FALSE(response.error.empty()) << c.what;
  }
}

TEST_F(WebClientTest, HeaderWithLineBreakIsRefusedWithoutSending) {
  CurlWebClient client;
  WebRequest request = Get(server_.Url("/count"));
  // If it were sent as it stands, the line break would end the Token header and turn the rest into
  // a header of its own. The request has to fail before it reaches the server, which hits_ staying
  // at 0 confirms.
  request.headers = {{"Token", "abc\r\nX-Injected: 1"}};
  const WebResponse response = Fetch(client, request);
  EXPECT_EQ(response.result, Result::ConnectionError);
  EXPECT_EQ(hits_.load(), 0);
}

TEST_F(WebClientTest, CallbacksRunOnlyInsidePollOnThePollingThread) {
  CurlWebClient client;
  // Plain variables are enough as long as the callbacks run on this thread, which is what the test
  // checks.
  bool inPoll = false;
  int calls = 0;
  bool outsidePoll = false;
  bool wrongThread = false;
  const auto pollingThread = std::this_thread::get_id();
  for (int i = 0; i < 5; ++i) {
    client.Send(Get(server_.Url("/count")), [&](const WebResponse& r) {
      EXPECT_TRUE(r.ok()) << r.error;
      ++calls;
      if (!inPoll) outsidePoll = true;
      if (std::this_thread::get_id() != pollingThread) wrongThread = true;
    });
  }
  // Let every transfer finish on the worker without polling: nothing may be delivered.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (hits_ < 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // The hits are counted before the answers leave the server, so this gives the worker time to
  // receive them.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 0);
  // A finished request stays pending until its callback has been delivered.
  EXPECT_EQ(client.PendingCount(), 5u);

  // The predicate polls by itself so that inPoll surrounds the call. PollUntil's own Poll is not
  // marked this way, so the test relies on all five answers being ready, after the pause above,
  // for the predicate's first Poll.
  ASSERT_TRUE(PollUntil(client, [&] {
    inPoll = true;
    client.Poll();
    inPoll = false;
    return calls == 5;
  }));
  EXPECT_FALSE(outsidePoll);
  EXPECT_FALSE(wrongThread);
  EXPECT_EQ(client.PendingCount(), 0u);
}

// Covers two states: one request has an answer waiting for delivery, the other is still held by
// the server. Both must leave the pending count at once.
TEST_F(WebClientTest, CancelledCallbacksNeverRun) {
  CurlWebClient client;
  bool slowCalled = false;
  bool finishedCalled = false;
  const RequestId slow = client.Send(Get(server_.Url("/slow")), [&](const WebResponse&) { slowCalled = true; });
  const RequestId finished = client.Send(Get(server_.Url("/count")), [&](const WebResponse&) { finishedCalled = true; });
  // The quick one completes on the worker but is cancelled before a Poll delivers it.
  while (hits_ < 1) std::this_thread::sleep_for(2ms);
  std::this_thread::sleep_for(50ms);
  client.Cancel(finished);
  client.Cancel(slow);
  client.Cancel(12345);  // unknown ids are ignored
  EXPECT_EQ(client.PendingCount(), 0u);
  // Opened after the cancellation, so the server's late answer has a chance to arrive while the
  // loop below polls for at least 100 ms.
  gate_.open = true;
  for (int i = 0; i < 50; ++i) {
    client.Poll();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_FALSE(slowCalled);
  EXPECT_FALSE(finishedCalled);

  // The client still works after cancellations.
  EXPECT_TRUE(Fetch(client, Get(server_.Url("/count"))).ok());
}

TEST_F(WebClientTest, CallbackMaySendAndCancelFromInsidePoll) {
  CurlWebClient client;
  std::vector<std::string> order;
  // Captured by reference because the id is not known until the later Send returns. Callbacks wait
  // for Poll, so it is set by the time the first one reads it.
  RequestId second = 0;
  client.Send(Get(server_.Url("/count")), [&](const WebResponse&) {
    order.push_back("first");
    client.Send(Get(server_.Url("/hello")), [&](const WebResponse& r) { order.push_back(r.body); });
    client.Cancel(second);
  });
  // The gate stays closed, so this request is still in flight when the first callback cancels it.
  second = client.Send(Get(server_.Url("/slow")), [&](const WebResponse&) { order.push_back("second"); });
  ASSERT_TRUE(PollUntil(client, [&] { return order.size() == 2; }));
  // No X-Who header is sent, so the greeting ends after its space.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "hello "}));
}

TEST_F(WebClientTest, DestroyingWithTransfersInFlightStopsCleanly) {
  // Lives outside the block because the callbacks refer to it until the client is gone.
  bool called = false;
  {
    CurlWebClient client;
    // All three requests must be held by the server before the block ends; otherwise the
    // destructor might run before a transfer is really under way.
    for (int i = 0; i < 3; ++i) client.Send(Get(server_.Url("/slow")), [&](const WebResponse&) { called = true; });
    while (gate_.entered < 3) std::this_thread::sleep_for(2ms);
  }
  EXPECT_FALSE(called);
}

class WebClientTlsTest : public ::testing::Test {
 protected:
  // good_ and other_ cover the same loopback names, so they differ as certificates and not by
  // name. wrongName_ is valid for another host alone, so it must fail even when it is itself the
  // trusted certificate.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    good_ = jollop::test::MakeSelfSignedCertificate(dir_->path(), "loopback", "IP:127.0.0.1,DNS:localhost");
    other_ = jollop::test::MakeSelfSignedCertificate(dir_->path(), "other", "IP:127.0.0.1,DNS:localhost");
    wrongName_ = jollop::test::MakeSelfSignedCertificate(dir_->path(), "wrongname", "DNS:game.example");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // A new server and a new client for each call, so no open connection or trust setting carries
  // over between cases. The client is declared later and so is destroyed before the server.
  static WebResponse FetchFrom(const jollop::test::CertificateFiles& serverCert, const std::string& caPath) {
    LoopbackServer server(serverCert);
    server.server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secret-free", "text/plain");
    });
    server.Start();
    CurlWebClient client(caPath);
    return Fetch(client, Get(server.Url("/secure")));
  }

  // Shared by the whole suite. The certificate files are created under this directory, so it must
  // exist until the last test has run.
  static inline TempDir* dir_ = nullptr;
  static inline jollop::test::CertificateFiles good_, other_, wrongName_;
};

// A self-signed certificate is its own issuer, so passing it as the CA file is enough for the
// client to accept it.
TEST_F(WebClientTlsTest, TrustedSelfSignedCertificateSucceeds) {
  const WebResponse response = FetchFrom(good_, good_.certPath);
  EXPECT_EQ(response.result, Result::Success) << response.error;
  EXPECT_EQ(response.body, "secret-free");
}

TEST_F(WebClientTlsTest, UntrustedCertificatesFail) {
  struct Case {
    const char* what;
    jollop::test::CertificateFiles served;
    std::string trusted;
  } cases[] = {
      {"no extra CA", good_, ""},
      {"another certificate trusted", good_, other_.certPath},
      {"name does not match", wrongName_, wrongName_.certPath},
      {"unreadable CA file", good_, (dir_->path() / "absent.pem").string()},
  };
  for (const Case& c : cases) {
    const WebResponse response = FetchFrom(c.served, c.trusted);
    EXPECT_EQ(response.result, Result::ConnectionError) << c.what;
    // The connection is given up before any HTTP answer is read, so there is no status to report.
    EXPECT_EQ(response.status, 0) << c.what;
  }
}

}  // namespace
}  // namespace jollop::platform::desktop
