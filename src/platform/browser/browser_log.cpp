#include "platform/browser/browser_log.h"

#include <emscripten.h>

namespace jollop::platform::browser {
namespace {

// level: 0 info, 1 warning, 2 error, 3 a repeat (verbose).
EM_JS(void, jollop_console, (int level, const char* line, int length), {
  var text = UTF8ToString(line, length);
  if (level === 2) console.error(text);
  else if (level === 1) console.warn(text);
  else if (level === 0) console.info(text);
  else console.debug(text);
});

}  // namespace

void BrowserLogSink::Write(LogLevel level, std::string_view text) {
  const std::string line = "[" + std::string(LogLevelName(level)) + "] " + std::string(text);
  int kind = level == LogLevel::Error ? 2 : level == LogLevel::Warning ? 1 : 0;
  // Errors are always shown; other lines once each (a bounded memory of them).
  if (kind != 2) {
    if (seen_.size() > 512) seen_.clear();
    if (!seen_.insert(line).second) kind = 3;
  }
  jollop_console(kind, line.data(), static_cast<int>(line.size()));
}

}  // namespace jollop::platform::browser
