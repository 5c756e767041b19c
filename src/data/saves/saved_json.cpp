#include "data/saves/saved_json.h"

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
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (it->is_number_float()) {
    // A whole number written with a decimal point (12.0) is still that number.
    const double d = it->get<double>();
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
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

namespace {

// Collects the scalar members of the top-level object while the parser walks the text, so
// that what came before a fault survives it. The parser itself is not recursive, so deep
// nesting costs a counter here and nothing on the stack.
class TopLevelMembers final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TopLevelMembers(SavedObject& out) : out_(out) {}

  bool null() override { return Value(nullptr); }
  bool boolean(bool v) override { return Value(v); }
  bool number_integer(number_integer_t v) override { return Value(v); }
  bool number_unsigned(number_unsigned_t v) override { return Value(v); }
  bool number_float(number_float_t v, const string_t&) override { return Value(v); }
  bool string(string_t& v) override { return Value(v); }
  bool binary(binary_t&) override { return Value(nullptr); }
  bool start_object(std::size_t) override { return Open(); }
  bool start_array(std::size_t) override { return Open(); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    out_.fault = "not valid JSON at byte " + std::to_string(position);
    return false;
  }

 private:
  bool Open() {
    if (depth_ == 0 && rootSeen_) return true;
    if (depth_ == 0) rootSeen_ = true;
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    if (depth_ == 1) out_.members[key_] = nlohmann::json::array();  // a nested value: wrong type
    return true;
  }
  template <typename T>
  bool Value(T&& v) {
    if (depth_ == 0) {  // the whole text is one scalar
      rootSeen_ = true;
      return true;
    }
    if (depth_ == 1) out_.members[key_] = std::forward<T>(v);
    return true;
  }

  SavedObject& out_;
  std::size_t depth_ = 0;
  bool rootSeen_ = false;
  std::string key_;
};

}  // namespace

SavedObject ReadSavedObject(std::string_view text) {
  SavedObject out;
  // A text that opens with an object is collected member by member; anything else is
  // read whole only to tell what it is.
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    out.fault = "empty";
    return out;
  }
  if (text[first] != '{') {
    const bool json = nlohmann::json::accept(text);
    out.fault = json ? "not a JSON object" : "not valid JSON";
    return out;
  }
  TopLevelMembers handler(out);
  nlohmann::json::sax_parse(text, &handler, nlohmann::json::input_format_t::json, true);
  return out;
}

}  // namespace jollop::data::saved_json
