/*
 * Parses the settings asset and hands out the current instance. The first Instance call loads it
 * and remembers the attempt, so a failure is not repeated until ResetInstance. g_current is the
 * pointer given out; g_loaded owns only the object loaded here, so an object made current through
 * its own Init stays its creator's to keep alive.
 */
#include "data/startup/orra_game_data.h"

#include "data/startup/text_resources.h"
#include "engine/core/instances.h"
#include "platform/log.h"

namespace jollop::data {
namespace {
std::unique_ptr<OrraGameData> g_loaded;
OrraGameData* g_current = nullptr;
bool g_tried = false;
engine::InstanceReset g_reset([] { OrraGameData::ResetInstance(); });
}  // namespace

std::unique_ptr<OrraGameData> OrraGameData::Parse(std::string_view text) {
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    // This is the one required member; the others keep their defaults when absent. A clip list of
    // the wrong type makes get throw, and the catch turns that into null.
    if (!j.is_object() || !j.contains("pluginManagerConfig") || !j["pluginManagerConfig"].is_object())
      throw std::runtime_error("no pluginManagerConfig object");
    auto data = std::make_unique<OrraGameData>();
    data->pluginManagerConfig = j["pluginManagerConfig"];
    if (j.contains("toneAudioClipList")) data->toneAudioClipList = j["toneAudioClipList"].get<std::vector<std::string>>();
    if (j.contains("musicAudioClipList")) data->musicAudioClipList = j["musicAudioClipList"].get<std::vector<std::string>>();
    if (j.contains("spriteCollectionConfig")) data->spriteCollectionConfig = j["spriteCollectionConfig"].get<SpriteCollectionConfig>();
    return data;
  } catch (const std::exception& e) {
    platform::LogError(std::string(kResourcePath) + " is not a settings asset: " + e.what());
    return nullptr;
  }
}

OrraGameData* OrraGameData::Instance() {
  if (!g_current && !g_tried) {
    // Set before the load, so a missing or bad asset is not loaded and logged again on each call.
    g_tried = true;
    if (auto text = TextResources::Load(kResourcePath)) {
      g_loaded = Parse(*text);
      g_current = g_loaded.get();
    }
  }
  return g_current;
}

void OrraGameData::ResetInstance() {
  g_current = nullptr;
  g_loaded.reset();
  g_tried = false;
}

bool OrraGameData::Init() {
  g_current = this;
  return spriteCollectionConfig.Init();
}

}  // namespace jollop::data
