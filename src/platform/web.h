#pragma once
// Web requests over HTTP(S). Transfers run off the main thread; their completions are
// delivered only from Poll(), which the frame loop calls once per frame.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace jollop::platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  std::string body;            // POST only
  HeaderList headers;          // request headers, sent in this order
  double timeoutSeconds = 0;   // 0: no time-out
};

struct WebResponse {
  enum class Result {
    Success,          // an HTTP answer with a 2xx status
    ConnectionError,  // no HTTP answer: refused, unresolvable, TLS failure, time-out
    ProtocolError,    // an HTTP answer with a status outside 2xx
  };
  Result result = Result::ConnectionError;
  long status = 0;      // HTTP status, 0 without an answer
  std::string body;
  HeaderList headers;   // response headers as received (names as sent by the peer)
  std::string error;    // human-readable reason when not Success

  bool ok() const { return result == Result::Success; }
  // Case-insensitive header lookup; empty when absent.
  std::string Header(std::string_view name) const;
};

using WebCallback = std::function<void(const WebResponse&)>;
using RequestId = std::uint64_t;

class WebClient {
 public:
  virtual ~WebClient() = default;
  virtual RequestId Send(WebRequest request, WebCallback done) = 0;
  // The callback of a cancelled request is never called.
  virtual void Cancel(RequestId id) = 0;
  // Calls the callbacks of finished transfers, on the calling (main) thread.
  virtual void Poll() = 0;
  virtual std::size_t PendingCount() const = 0;
};

}  // namespace jollop::platform
