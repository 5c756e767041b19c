#pragma once
// Text resources by slash path without extension ("GameData/TableData/gamedata",
// "Levels/12", "settings"). An installed loader answers first; otherwise the running
// engine host's resources, then a file under the resource folder tried with the
// extensions ".txt", ".json" and then as given.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace jollop::data {

class TextResources {
 public:
  using Loader = std::function<std::optional<std::string>(std::string_view path)>;

  // The text at the resource path, or nothing when there is no such resource.
  static std::optional<std::string> Load(std::string_view path);

  // The resource folder the program set (from its options); empty until then, and then no
  // file is read (never one relative to the working directory).
  static std::string Root();
  static void SetRoot(std::string root);
  // Replaces file lookup; an empty loader restores it.
  static void SetLoader(Loader loader);
};

}  // namespace jollop::data
