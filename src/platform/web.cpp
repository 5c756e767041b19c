/*
 * Finds a response header by name, ignoring case; the first match in received order wins.
 */
#include "platform/web.h"

#include <algorithm>
#include <cctype>

namespace jollop::platform {

std::string WebResponse::Header(std::string_view name) const {
  auto same = [&](const std::string& h) {
    // The three-iterator std::equal below does not check name's length, so sizes are compared
    // first.
    return h.size() == name.size() &&
           std::equal(h.begin(), h.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (const auto& [key, value] : headers)
    if (same(key)) return value;
  return {};
}

}  // namespace jollop::platform
