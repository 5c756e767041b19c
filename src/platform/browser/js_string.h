#pragma once
// Text handed back from the page's script: a malloc'd UTF-8 string (or null) that the
// caller owns.
#include <cstdlib>
#include <optional>
#include <string>

namespace jollop::platform::browser {

inline std::optional<std::string> TakeJsString(char* text) {
  if (!text) return std::nullopt;
  std::string out(text);
  std::free(text);
  return out;
}

}  // namespace jollop::platform::browser
