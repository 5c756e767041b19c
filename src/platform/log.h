#pragma once
// The platform log: every log line of the game goes through here, at one of three levels.
// The desktop writes to stderr; the headless host also captures lines for tests.
#include <string>
#include <string_view>

namespace jollop::platform {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Writes "[info] text" style lines to stderr.
class StderrLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override;
};

// The sink that log calls go to; stderr when none was set. Not owned.
void SetLogSink(LogSink* sink);
LogSink& CurrentLogSink();

void Log(LogLevel level, std::string_view text);
inline void LogInfo(std::string_view text) { Log(LogLevel::Info, text); }
inline void LogWarning(std::string_view text) { Log(LogLevel::Warning, text); }
inline void LogError(std::string_view text) { Log(LogLevel::Error, text); }

}  // namespace jollop::platform
