/*
 * Puts the outside services and the sound services into the framework's start-up order, each
 * behind a guard that turns an exception into a log line. RegisterStartupServices hands over the
 * factories; the work itself happens later, when the framework calls them with its root node. The
 * sound nodes and the attribution handler are made only if no instance exists yet.
 */
#include "services/service_startup.h"

#include <exception>
#include <string>

#include "data/startup/orra_game_data.h"
#include "data/startup/orra_game_framework.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "framework/audio/audio_manager.h"
#include "framework/audio/sound_manager.h"
#include "framework/object_pool.h"
#include "platform/log.h"
#include "server/server_startup.h"
#include "services/kochava_attribute_handler.h"
#include "services/plugin_manager.h"
#include "services/stand_ins/stand_in_sdks.h"

namespace jollop::services {
namespace {

void Register(int order, const char* name, data::OrraGameFramework::ServiceFactory start) {
  // The lambda keeps the name as a bare pointer and uses it at start-up, long after this call, so
  // the name must be a string literal or live as long.
  data::OrraGameFramework::RegisterService(order, [name, start = std::move(start)](engine::Node& root) {
    StartGuarded(name, start, root);
  });
}

void StartAudio(engine::Node& root) {
  const data::OrraGameData* asset = data::OrraGameData::Instance();
  std::vector<framework::AudioClip> tones, music;
  // Without the asset both lists stay empty and the audio manager is still added, so its users
  // find a component.
  if (asset) {
    tones = framework::ClipsNamed(asset->toneAudioClipList);
    music = framework::ClipsNamed(asset->musicAudioClipList);
  }
  root.AddComponent<framework::AudioManager>(std::move(tones), std::move(music));

  // The kit's manager with its pool of players; it and the music survive scene changes.
  engine::Host& host = root.host();
  if (!framework::SoundManager::Instance()) {
    engine::Node& sounds = host.CreateNode("SoundManager");
    host.DontDestroyOnLoad(sounds);
    engine::Node& playerTemplate = sounds.CreateChild("SoundFx");
    playerTemplate.AddComponent<framework::SoundFx>();
    playerTemplate.SetActive(false);
    auto& pool = sounds.AddComponent<framework::ObjectPool>();
    // The pool gets its template and size before the sound manager joins the same node.
    pool.templateNode = &playerTemplate;
    pool.initialSize = 4;
    sounds.AddComponent<framework::SoundManager>(framework::ClipsNamed(framework::EffectNames()));
  }
  if (!framework::BackgroundMusic::Instance()) {
    host.CreateNode(framework::BackgroundMusic::kObjectName).AddComponent<framework::BackgroundMusic>();
  }
}

}  // namespace

void StartGuarded(const char* name, const std::function<void(engine::Node& root)>& start, engine::Node& root) {
  try {
    start(root);
  } catch (const std::exception& e) {
    platform::LogError(std::string(name) + " failed to start: " + e.what() + "; the game goes on without it");
  } catch (...) {
    platform::LogError(std::string(name) + " failed to start; the game goes on without it");
  }
}

void RegisterStartupServices() {
  static bool registered = false;
  if (registered) return;
  // Set before the registrations, so a repeated call cannot enter a service twice.
  registered = true;
  server::RegisterServerClock();  // the services read the server time and the claim timers
  Register(kStandInsOrder, "the SDK stand-ins", [](engine::Node& root) { StandInSdks::Install(root); });
  Register(kPluginManagerOrder, "the plugin manager", [](engine::Node&) { PluginManager::Instance().Init(); });
  Register(kAudioOrder, "the audio", StartAudio);
  Register(kAttributionOrder, "the attribution handler", [](engine::Node& root) {
    if (!KochavaAttributeHandler::Instance()) root.CreateChild("KochavaTracker").AddComponent<KochavaAttributeHandler>();
  });
}

}  // namespace jollop::services
