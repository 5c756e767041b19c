#pragma once
// JSON text resources (level files, the game configuration) by resource path.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/startup/text_resources.h"

namespace jollop::data {

struct FileUtils {
  // Whether a resource exists at the path (it is loaded to find out).
  static bool FileExists(std::string_view path) { return TextResources::Load(path).has_value(); }

  // Loads the resource, parses it as JSON and turns it into a T with `serializer`, a
  // callable (const nlohmann::json&, std::vector<std::string>& warnings) -> T. A missing
  // resource, bad JSON, a serializer failure or any warning throws std::runtime_error
  // naming the path.
  template <typename T, typename Serializer>
  static T LoadJsonFile(Serializer&& serializer, std::string_view path) {
    auto text = TextResources::Load(path);
    if (!text) throw std::runtime_error("resource not found: " + std::string(path));
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded()) throw std::runtime_error("resource is not valid JSON: " + std::string(path));
    std::vector<std::string> warnings;
    try {
      T value = serializer(static_cast<const nlohmann::json&>(json), warnings);
      if (!warnings.empty())
        throw std::runtime_error(warnings.front() + (warnings.size() > 1 ? " (and more)" : ""));
      return value;
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot read " + std::string(path) + ": " + e.what());
    }
  }
};

}  // namespace jollop::data
