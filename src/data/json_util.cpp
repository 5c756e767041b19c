/*
 * Helpers for converting floats and recognising null in JSON text.
 */
#include "data/json_util.h"

#include <charconv>
#include <cstdlib>

#include "data/table_row.h"

namespace jollop::data {

// Goes through the shortest decimal text, so 0.1f gives 0.1, not 0.10000000149.
double ShortestDouble(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  if (ec != std::errc()) return static_cast<double>(value);
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

bool JsonUtil::IsNull(std::string_view text) { return TrimWhiteSpace(text) == "null"; }

}  // namespace jollop::data
