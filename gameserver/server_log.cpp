#include "server_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace jollop::gameserver {
namespace {
std::atomic<int> g_level{0};
std::mutex g_mutex;
thread_local const std::string* t_requestId = nullptr;

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
  return buffer;
}

const char* Name(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}
}  // namespace

const std::string*& CurrentRequestId() { return t_requestId; }

RequestScope::RequestScope(const std::string& requestId) : previous_(t_requestId) { t_requestId = &requestId; }
RequestScope::~RequestScope() { t_requestId = previous_; }

std::string MaskEmail(const std::string& email) {
  const auto at = email.rfind('@');
  if (at == std::string::npos || at == 0) return email.empty() ? email : "***";
  // The domain says which provider; of the name only the first character is kept.
  std::string domain = email.substr(at);
  if (domain.size() > 64) domain = domain.substr(0, 64) + "...";
  return email.substr(0, 1) + "***" + domain;
}

void SetLogLevel(LogLevel level) { g_level = static_cast<int>(level); }
bool LogEnabled(LogLevel level) { return static_cast<int>(level) >= g_level.load(std::memory_order_relaxed); }

void LogEvent(LogLevel level, const std::string& event, nlohmann::ordered_json fields) {
  if (static_cast<int>(level) < g_level) return;
  nlohmann::ordered_json line;
  line["time"] = UtcNow();
  line["level"] = Name(level);
  line["event"] = event;
  if (t_requestId) line["request"] = *t_requestId;
  if (fields.is_object())
    for (auto& [k, v] : fields.items()) {
      if (k == "email" && v.is_string()) line[k] = MaskEmail(v.get<std::string>());
      else line[k] = v;
    }
  // Replacement characters keep a line valid JSON whatever bytes a client sent.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(g_mutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace jollop::gameserver
