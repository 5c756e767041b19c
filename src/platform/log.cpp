/*
 * Sends each log line to one process-wide sink: the one set by SetLogSink, or the built-in stderr
 * sink while g_sink is null.
 */
#include "platform/log.h"

#include <cstdio>

namespace jollop::platform {
namespace {
StderrLogSink g_stderr;
LogSink* g_sink = nullptr;
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void StderrLogSink::Write(LogLevel level, std::string_view text) {
  // The length is passed explicitly because a string_view need not end in a null character.
  std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
}

// The sink must outlive its use here; passing null goes back to stderr.
void SetLogSink(LogSink* sink) { g_sink = sink; }
LogSink& CurrentLogSink() { return g_sink ? *g_sink : g_stderr; }
void Log(LogLevel level, std::string_view text) { CurrentLogSink().Write(level, text); }

}  // namespace jollop::platform
