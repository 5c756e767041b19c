#pragma once
// Resources by path, as "Levels/12" or "Popups/WinPopup" (no extension):
// - text resources are files under the resource folder; the path may name a file with one
//   of the extensions .json, .txt, .bytes or none;
// - object templates (prefabs) are factories registered by path that build a node tree;
// - textures are names a front-end knows how to draw; a path is a texture once registered.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace jollop::engine {

class Node;

// Builds the content of a freshly made node (its name is the template's last path part).
using Prefab = std::function<void(Node& root)>;

// A new node named `name` built by `prefab` while inactive, then placed under `parent` (or as
// a root of the active scene) keeping its local values; its creation steps run only then.
Node& BuildPrefab(const Prefab& prefab, std::string name, Node* parent);

class Resources {
 public:
  explicit Resources(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }
  void set_root(std::string root) { root_ = std::move(root); }

  // Whether a resource path stays inside the resource folder: relative, no "..", no
  // backslash.
  static bool IsSafePath(std::string_view path);
  // The file behind a text resource path, or nothing. Paths that try to leave the
  // resource folder ("..", absolute) are refused.
  std::optional<std::string> ResolveText(std::string_view path) const;
  std::optional<std::string> LoadText(std::string_view path) const;
  bool TextExists(std::string_view path) const { return ResolveText(path).has_value(); }
  // Overrides a text resource in memory (tests, tools).
  void SetText(std::string path, std::string content) { overrides_[std::move(path)] = std::move(content); }

  void RegisterPrefab(std::string path, Prefab prefab) { prefabs_[std::move(path)] = std::move(prefab); }
  bool HasPrefab(std::string_view path) const { return prefabs_.count(std::string(path)) != 0; }
  // Builds a new node tree from the template at `path` under `parent` (or as a root of the
  // active scene); null when no template has that path.
  Node* Instantiate(std::string_view path, Node* parent = nullptr) const;

  void RegisterTexture(std::string path) { textures_.insert(std::move(path)); }
  bool HasTexture(std::string_view path) const { return textures_.count(std::string(path)) != 0; }

  // Any kind of resource at the path.
  bool Exists(std::string_view path) const { return TextExists(path) || HasPrefab(path) || HasTexture(path); }

 private:
  std::string root_;
  std::map<std::string, std::string> overrides_;
  std::map<std::string, Prefab, std::less<>> prefabs_;
  std::set<std::string, std::less<>> textures_;
};

}  // namespace jollop::engine
