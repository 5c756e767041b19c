#pragma once
// Structured logs: one JSON object per line on stderr, so that a log collector can read
// every field. Secrets (the signing key, access tokens, database passwords) are never
// passed here.
#include <nlohmann/json.hpp>
#include <string>

namespace jollop::gameserver {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

// Lines below `level` are dropped.
void SetLogLevel(LogLevel level);
// Whether lines of `level` are written: callers on the request path skip building the
// fields of a line that would be dropped.
bool LogEnabled(LogLevel level);
// Writes {"time": ..., "level": ..., "event": event, "request": id, ...fields}: the id of
// the request this thread is handling, if any. A field named "email" is masked.
void LogEvent(LogLevel level, const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

// While alive, log lines of this thread carry `requestId`.
class RequestScope {
 public:
  explicit RequestScope(const std::string& requestId);
  ~RequestScope();
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  const std::string* previous_;
};

// The id RequestScope set on this thread; fibers keep their own across a switch.
const std::string*& CurrentRequestId();

// "p***@example.com": enough to tell players apart in a log, not enough to write to them.
std::string MaskEmail(const std::string& email);

}  // namespace jollop::gameserver
