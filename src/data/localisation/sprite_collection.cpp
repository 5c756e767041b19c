/*
 * Turns the authored sprite lists of the settings asset into lookups by name. Reading JSON fills
 * the lists and empties the dictionaries, so Init has to run after each read and before any
 * lookup. The config's Init first indexes the images inside each collection, then the collections
 * themselves. Both public getters go through Find, which logs and returns null when the name is
 * not indexed.
 */
#include "data/localisation/sprite_collection.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace jollop::data {

bool SpriteCollection::Init() {
  spriteDictionary.clear();
  for (const SpriteRef& sprite : spriteList) {
    // emplace leaves an existing key alone and reports false, which is how a repeated image name
    // shows up. The half-built dictionary is then emptied, so a failed Init leaves no partial
    // index.
    if (!spriteDictionary.emplace(sprite.name, sprite).second) {
      platform::LogError("sprite collection " + listName + ": duplicate image name " + sprite.name);
      spriteDictionary.clear();
      return false;
    }
  }
  return true;
}

bool SpriteCollectionConfig::Init() {
  uiSpriteCollectionDictionary.clear();
  for (SpriteCollection& collection : uiSpriteCollectionList) {
    if (!collection.Init()) return false;
  }
  for (std::size_t i = 0; i < uiSpriteCollectionList.size(); ++i) {
    const std::string& name = uiSpriteCollectionList[i].listName;
    if (!uiSpriteCollectionDictionary.emplace(name, i).second) {
      platform::LogError("sprite collections: duplicate list name " + name);
      uiSpriteCollectionDictionary.clear();
      return false;
    }
  }
  return true;
}

const SpriteCollection* SpriteCollectionConfig::Find(std::string_view listName) const {
  auto it = uiSpriteCollectionDictionary.find(listName);
  // The list is public and can shrink after Init, so a stored index is checked against the current
  // size before use.
  if (it == uiSpriteCollectionDictionary.end() || it->second >= uiSpriteCollectionList.size()) {
    std::string message(kMissingListError);
    message += listName;
    platform::LogError(message);
    return nullptr;
  }
  return &uiSpriteCollectionList[it->second];
}

const SpriteCollection::Dictionary* SpriteCollectionConfig::GetSpriteDictionary(std::string_view listName) const {
  const SpriteCollection* collection = Find(listName);
  return collection ? &collection->spriteDictionary : nullptr;
}

const std::vector<SpriteRef>* SpriteCollectionConfig::GetSpriteList(std::string_view listName) const {
  const SpriteCollection* collection = Find(listName);
  return collection ? &collection->spriteList : nullptr;
}

void from_json(const nlohmann::json& json, SpriteRef& sprite) {
  json.at("name").get_to(sprite.name);
  json.at("path").get_to(sprite.path);
}

void to_json(nlohmann::json& json, const SpriteRef& sprite) {
  json = nlohmann::json{{"name", sprite.name}, {"path", sprite.path}};
}

void from_json(const nlohmann::json& json, SpriteCollection& collection) {
  json.at("listName").get_to(collection.listName);
  // A collection without "spriteList" reads as an empty list, while a missing "listName" throws
  // from at().
  collection.spriteList = json.value("spriteList", std::vector<SpriteRef>{});
  collection.spriteDictionary.clear();
}

void to_json(nlohmann::json& json, const SpriteCollection& collection) {
  json = nlohmann::json{{"listName", collection.listName}, {"spriteList", collection.spriteList}};
}

void from_json(const nlohmann::json& json, SpriteCollectionConfig& config) {
  config.uiSpriteCollectionList = json.value("uiSpriteCollectionList", std::vector<SpriteCollection>{});
  config.uiSpriteCollectionDictionary.clear();
}

void to_json(nlohmann::json& json, const SpriteCollectionConfig& config) {
  // The dictionary is not written, since Init can rebuild it from the list.
  json = nlohmann::json{{"uiSpriteCollectionList", config.uiSpriteCollectionList}};
}

}  // namespace jollop::data
