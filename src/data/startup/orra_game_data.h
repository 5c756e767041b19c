#pragma once
// The settings asset "GameData/OrraGameData": outside-service configuration, the framework's
// audio clip lists and the sprite collections. Authored with the build, read-only at run time.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/localisation/sprite_collection.h"

namespace jollop::data {

class OrraGameData {
 public:
  static constexpr const char* kResourcePath = "GameData/OrraGameData";

  // The asset, loaded on first use; null when it is missing or not a settings object.
  static OrraGameData* Instance();
  static void ResetInstance();
  // Parses the asset text; null (with the fault logged) when it is not a settings object.
  static std::unique_ptr<OrraGameData> Parse(std::string_view text);

  // Makes this the current instance and initialises the sprite collections.
  bool Init();

  nlohmann::json pluginManagerConfig = nlohmann::json::object();
  std::vector<std::string> toneAudioClipList;
  std::vector<std::string> musicAudioClipList;
  SpriteCollectionConfig spriteCollectionConfig;
};

}  // namespace jollop::data
