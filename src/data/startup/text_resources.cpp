/*
 * Looks a text up through up to three sources and returns the first acceptable answer. SetLoader
 * and SetRoot fill two process-wide statics that Load reads on each call, so a change applies from
 * the next lookup. A loader's answer is final even when it is nothing, whereas a host without the
 * text lets the search go on to the files.
 */
#include "data/startup/text_resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/host.h"
#include "engine/core/resources.h"

namespace jollop::data {
namespace {

std::string& RootOverride() {
  static std::string root;
  return root;
}

TextResources::Loader& CurrentLoader() {
  static TextResources::Loader loader;
  return loader;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

}  // namespace

std::optional<std::string> TextResources::Load(std::string_view path) {
  if (CurrentLoader()) return CurrentLoader()(path);
  // Inside a running engine its resources (and their in-memory overrides) come first.
  if (engine::Host::HasCurrent()) {
    if (auto text = engine::Host::Current().resources().LoadText(path)) return text;
  }
  // A resource path names a file under the resource folder, never one elsewhere.
  if (!engine::Resources::IsSafePath(path) || Root().empty()) return std::nullopt;
  const std::filesystem::path base = std::filesystem::path(Root()) / std::string(path);
  // The extension is appended to the whole path, not swapped in, so "Levels/1.5" tries "1.5.txt",
  // "1.5.json", then "1.5".
  for (const char* ext : {".txt", ".json", ""}) {
    if (auto text = ReadFile(base.string() + ext)) return text;
  }
  return std::nullopt;
}

std::string TextResources::Root() { return RootOverride(); }

void TextResources::SetRoot(std::string root) { RootOverride() = std::move(root); }
void TextResources::SetLoader(Loader loader) { CurrentLoader() = std::move(loader); }

}  // namespace jollop::data
