/*
 * Reads single members of a JSON object into typed variables with strict checks on type and range.
 * A missing member succeeds with empty text or zero; a refused one returns false and leaves the
 * output unchanged. An explicit null is accepted for text but refused for numbers.
 */
#include "data/saved_json.h"

#include <cmath>
#include <limits>

namespace jollop::data::saved_json {

bool ReadText(const nlohmann::json& object, const char* name, std::string& out) {
  auto it = object.find(name);
  if (it == object.end()) {
    out.clear();
    return true;
  }
  if (it->is_null()) {
    out.clear();
    return true;
  }
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool ReadInt(const nlohmann::json& object, const char* name, int& out) {
  auto it = object.find(name);
  if (it == object.end()) {
    out = 0;
    return true;
  }
  if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    // Tested as unsigned first, because a value above the int64 range would wrap in v:
    // 18446744073709551615 becomes -1 and would pass the next check.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (it->is_number_float()) {
    // A whole number written with a decimal point (12.0) is still that number.
    const double d = it->get<double>();
    // 12.5 is refused because it differs from its floor, 12.
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

bool ReadFloat(const nlohmann::json& object, const char* name, float& out) {
  auto it = object.find(name);
  if (it == object.end()) {
    out = 0;
    return true;
  }
  if (!it->is_number()) return false;
  const double d = it->get<double>();
  // A double such as 1e39 is finite but too large for a float, so the range is checked before
  // narrowing.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace jollop::data::saved_json
