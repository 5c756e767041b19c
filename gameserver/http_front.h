#pragma once
// The server's HTTP/1.1 front: event loops (Boost.Asio and Beast) that hold every
// connection and run the handlers, each on a fiber of its own that suspends while the
// store works (fiber.h); past `threads` handlers at once, a pool of workers takes the rest.
// A connection waiting for its client (idle between requests, a request trickling in, a
// slow reader) costs a socket and a small buffer but no handler, so slow or hostile
// clients cannot starve the players.
//
// Each connection is bounded: the request head in bytes and lines, the time from a
// request's first byte to its last, the idle time between requests, the body size. Open
// connections are capped per client address and in all, and the request bytes all of them
// hold together are capped too (maxBufferedBytes). A connection that has sent nothing
// yet holds no TLS state, and an idle one no TLS buffers, so the front's memory is at most
// the buffer cap plus maxConnections times a small fixed cost. Requests and answers use
// cpp-httplib's plain Request and Response records.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "server_config.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace jollop::gameserver {

// What the front reports after each answered request (for the log line and the metrics).
struct RequestRecord {
  std::string requestId;
  std::string method;
  std::string path;
  std::string remote;  // the client address the rate limits count
  int status = 0;
  const std::string* body = nullptr;  // the answer's body
  double seconds = 0;  // from the request's last byte to the answer handed to the socket
};

// Connection figures for the metrics page.
struct FrontStats {
  std::atomic<std::int64_t> open{0};
  std::atomic<std::int64_t> accepted{0};
  std::atomic<std::int64_t> refused{0};      // over a connection cap
  std::atomic<std::int64_t> timedOut{0};     // idle or read time-out
  std::atomic<std::int64_t> headerTooLarge{0};
  std::atomic<std::int64_t> bodyTooLarge{0};
  std::atomic<std::int64_t> overBudget{0};  // refused: the request bytes held in all were at their cap
  std::atomic<std::int64_t> buffered{0};    // request bytes held now (heads being read, bodies in work)
};

class HttpFront {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using ExceptionHandler = std::function<void(const httplib::Request&, httplib::Response&, std::exception_ptr)>;

  // TLS when the configuration names a certificate, else plain HTTP (tests of handlers).
  explicit HttpFront(const ServerConfig& config);
  ~HttpFront();

  void Get(const std::string& path, Handler handler);
  void Post(const std::string& path, Handler handler);
  void set_exception_handler(ExceptionHandler handler);
  // Called for answers the front makes itself (413, 431) before they are sent.
  void set_error_handler(Handler handler);
  void set_observer(std::function<void(const RequestRecord&)> observer);

  // False when the certificate or key cannot be used.
  bool is_valid() const;
  // The bound port (port 0 picks one), or -1.
  int Bind(const std::string& address, int port);
  // Serves until Stop(); returns when stopped.
  void Listen();
  // Stops accepting, closes idle connections, lets requests in flight finish for up to
  // `deadline`, then ends the rest. Returns true when nothing had to be cut.
  bool Stop(std::chrono::milliseconds deadline);

  const FrontStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when `address` is `entry` or inside the network `entry` ("10.0.0.0/8").
bool AddressMatches(const std::string& address, const std::string& entry);

// The client address to count: the socket peer, or when the peer is a trusted proxy the
// rightmost X-Forwarded-For entry that is not itself a trusted proxy.
std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<std::string>& trustedProxies);

}  // namespace jollop::gameserver
