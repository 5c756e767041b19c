/*
 * Serves text by path, with in-memory overrides taking precedence over files under the root
 * folder, and builds node trees from registered factories. LoadText leaves the path check and the
 * choice of extension to ResolveText. Instantiate looks up the factory and hands it to
 * BuildPrefab.
 */
#include "engine/core/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/host.h"
#include "engine/core/node.h"

namespace jollop::engine {
namespace fs = std::filesystem;

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
  for (const auto& part : fs::path(path))
    if (part == "..") return false;
  return true;
}

std::optional<std::string> Resources::ResolveText(std::string_view path) const {
  // An overridden path resolves to itself rather than to a file; LoadText therefore looks in the
  // overrides first and never opens such a result.
  if (overrides_.count(std::string(path))) return std::string(path);
  if (root_.empty() || !IsSafePath(path)) return std::nullopt;
  // The order decides between files that share a stem: "12.json" hides "12.txt". The empty
  // extension comes last and serves paths that already carry their own.
  for (const char* ext : {".json", ".txt", ".bytes", ""}) {
    fs::path file = fs::path(root_) / (std::string(path) + ext);
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file.string();
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
  if (auto it = overrides_.find(std::string(path)); it != overrides_.end()) return it->second;
  auto file = ResolveText(path);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Node& BuildPrefab(const Prefab& prefab, std::string name, Node* parent) {
  // Build under an inactive holder, so that every component is in place before the creation
  // steps run, and the template keeps its own activity flags.
  Host& host = Host::Current();
  Node& holder = host.CreateNode("__prefab_staging");
  holder.SetActive(false);
  Node& node = holder.CreateChild(std::move(name));
  prefab(node);
  // The node must leave the holder before the holder is destroyed, or it would still belong to the
  // tree being removed.
  node.SetParent(parent, false);
  host.Destroy(holder);
  return node;
}

Node* Resources::Instantiate(std::string_view path, Node* parent) const {
  auto it = prefabs_.find(path);
  if (it == prefabs_.end()) return nullptr;
  const auto slash = path.rfind('/');
  return &BuildPrefab(it->second, std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)), parent);
}

}  // namespace jollop::engine
