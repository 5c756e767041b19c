#pragma once
// JSON text to and from values. Lists are wrapped in an object with one member "data"
// on the way in and out, so a bare array text such as [10000,50000,100000] reads as a
// list and a list writes as the bare array. An absent value writes as "null", and
// "null" reads as an absent value.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace jollop::data {

// The double whose shortest decimal form is the float's shortest decimal form, so that
// JSON writers print 12.5 and 0.1 for the floats 12.5f and 0.1f (not 0.10000000149...),
// and reading the text back as a float gives the same float.
double ShortestDouble(float value);

namespace json_util_detail {
template <typename T> struct IsList : std::false_type {};
template <typename T, typename A> struct IsList<std::vector<T, A>> : std::true_type {};
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace json_util_detail

class JsonUtil {
 public:
  template <typename T>
  static std::string ToJson(const T& value) {
    if constexpr (json_util_detail::IsOptional<T>::value) {
      return value ? ToJson(*value) : std::string("null");
    } else if constexpr (json_util_detail::IsList<T>::value) {
      nlohmann::ordered_json wrapped;
      wrapped["data"] = value;
      const std::string text = wrapped.dump();  // {"data":[...]}
      return text.substr(8, text.size() - 9);
    } else {
      return nlohmann::ordered_json(value).dump();
    }
  }

  // Throws nlohmann::json::exception when the text is not JSON of the right shape.
  template <typename T>
  static T FromJson(std::string_view text) {
    if constexpr (json_util_detail::IsOptional<T>::value) {
      if (IsNull(text)) return std::nullopt;
      return FromJson<typename T::value_type>(text);
    } else if constexpr (json_util_detail::IsList<T>::value) {
      std::string wrapped = "{\"data\":";
      wrapped.append(text);
      wrapped += "}";
      return nlohmann::json::parse(wrapped).at("data").template get<T>();
    } else {
      return nlohmann::json::parse(text).template get<T>();
    }
  }

 private:
  static bool IsNull(std::string_view text);
};

}  // namespace jollop::data
