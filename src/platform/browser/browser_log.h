#pragma once
// The platform log in a web page: each line goes to the browser console at its own level
// (console.info, console.warn, console.error), prefixed "[info]", "[warning]" or "[error]" as
// on the desktop. A line logged again and again (an event nobody listens to, sent on every
// coin change) is shown in full once; its repeats go to the console's verbose level.
#include <string>
#include <unordered_set>

#include "platform/log.h"

namespace jollop::platform::browser {

class BrowserLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override;

 private:
  std::unordered_set<std::string> seen_;
};

}  // namespace jollop::platform::browser
