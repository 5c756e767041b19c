#pragma once
// Named lists of UI images authored in the settings asset, indexed by name at start-up.
//
// An image is referenced by its name and the resource path of its texture; the renderer
// resolves the path to a texture when it draws (`SpriteRef` is the seam to swap for an
// engine texture handle later).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace jollop::data {

struct SpriteRef {
  std::string name;  // the image's name inside its collection
  std::string path;  // texture resource path, e.g. "UI/heart_on"

  bool operator==(const SpriteRef&) const = default;
};

class SpriteCollection {
 public:
  using Dictionary = std::map<std::string, SpriteRef, std::less<>>;

  std::string listName;
  std::vector<SpriteRef> spriteList;   // authored, in order
  Dictionary spriteDictionary;         // built by Init: name -> image

  // Builds spriteDictionary from spriteList. False (and an error logged) when two images
  // share a name: an authoring fault of the settings asset that stops start-up.
  [[nodiscard]] bool Init();
};

class SpriteCollectionConfig {
 public:
  // listName -> index of the collection in uiSpriteCollectionList (indices, not pointers,
  // so a copied or moved config stays consistent).
  using Dictionary = std::map<std::string, std::size_t, std::less<>>;

  std::vector<SpriteCollection> uiSpriteCollectionList;  // authored
  Dictionary uiSpriteCollectionDictionary;               // built by Init

  // Initialises every collection in list order, then indexes them by listName. False (and
  // an error logged) on a duplicate image name or a duplicate listName.
  [[nodiscard]] bool Init();

  static constexpr std::string_view kMissingListError = "不包含指定名字的ui sprite 字典：";

  // The named collection's dictionary or list; absent (and an error logged) for an unknown
  // name. The pointers stay valid while this config lives and its list is not changed.
  const SpriteCollection::Dictionary* GetSpriteDictionary(std::string_view listName) const;
  const std::vector<SpriteRef>* GetSpriteList(std::string_view listName) const;

 private:
  const SpriteCollection* Find(std::string_view listName) const;
};

// Settings-asset form: {"uiSpriteCollectionList": [{"listName": "...",
//   "spriteList": [{"name": "...", "path": "..."}, ...]}, ...]}.
// Reading fills the authored lists only; run Init afterwards.
void from_json(const nlohmann::json& json, SpriteRef& sprite);
void to_json(nlohmann::json& json, const SpriteRef& sprite);
void from_json(const nlohmann::json& json, SpriteCollection& collection);
void to_json(nlohmann::json& json, const SpriteCollection& collection);
void from_json(const nlohmann::json& json, SpriteCollectionConfig& config);
void to_json(nlohmann::json& json, const SpriteCollectionConfig& config);

}  // namespace jollop::data
