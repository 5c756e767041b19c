#include "data/saves/json_util.h"

#include <fmt/format.h>

#include <cstdlib>

#include "data/tables/table_row.h"

namespace jollop::data {

double ShortestDouble(float value) {
  // The shortest text that reads back as the same float, read as a double.
  const std::string text = fmt::format("{}", value);
  return std::strtod(text.c_str(), nullptr);
}

bool JsonUtil::IsNull(std::string_view text) { return TrimWhiteSpace(text) == "null"; }

}  // namespace jollop::data
