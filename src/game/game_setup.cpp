// The game as the player gets it: the first scene brings up the framework (tables, saves,
// server time, texts) and then opens the home screen (or the scene asked for).
#include "game/game_setup.h"

#include "board/scene/game_scene_setup.h"
#include "data/startup/start_scene_manager.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "framework/audio/audio_manager.h"
#include "framework/audio/sound_manager.h"
#include "platform/stand_ins/recording_haptics.h"
#include "progress/game/cash_out_switch.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "progress/scenes/game_screens.h"
#include "progress/scenes/home_scene.h"
#include "progress/settings/rate_manager.h"
#include "progress/shop/count_anim.h"
#include "server/cashout/paypal_popup.h"
#include "server/net_manager.h"
#include "server/server_controller.h"
#include "server/server_startup.h"
#include "services/kochava_attribute_handler.h"
#include "services/plugin_manager.h"
#include "engine/ui.h"
#include "framework/widgets/best_fit_text.h"
#include "services/service_startup.h"
#include "services/stand_ins/stand_in_sdks.h"

namespace jollop::app {
namespace {

// The settings asset's stand-in settings, with the command line's over them; what the
// stand-ins keep goes beside the player's saves.
services::StandInOptions StandInsFor(const GameOptions& options) {
  services::StandInOptions standIns = services::StandInOptions::FromSettingsAsset();
  if (options.adsFill) standIns.ads.fillRate = *options.adsFill;
  if (options.adsLatency) standIns.ads.loadDelaySeconds = *options.adsLatency;
  if (!options.attribution.empty()) standIns.attributionNetwork = options.attribution;
  if (!options.adReceiptKey.empty()) standIns.ads.receiptKey = options.adReceiptKey;
  if (!options.dataDir.empty()) {
    standIns.attributionEventFile = options.dataDir + "/attribution_events.jsonl";
    standIns.leaderboardFile = options.dataDir + "/leaderboard.json";
  }
  return standIns;
}

// The home screen's leaderboard button and its sound and music toggles reach the services.
void InstallHomeActions() {
  progress::HomeScene::Actions& actions = progress::HomeScene::actions();
  actions.showLeaderboard = [] { services::PluginManager::Instance().ShowLeaderBoard(); };
  actions.toggleSound = [] {
    if (framework::SoundManager* sounds = framework::SoundManager::Instance()) sounds->ToggleSound();
  };
  actions.toggleMusic = [] {
    if (framework::SoundManager* sounds = framework::SoundManager::Instance()) sounds->ToggleMusic();
  };
}

// "fps: N" in a 100 x 100 box at (50, 32) from the upper-left corner, over every scene.
void AddFpsOverlay(engine::Host& host) {
  engine::Node& overlay = host.CreateNode("FpsOverlay");
  overlay.AddComponent<engine::Canvas>().sortingOrder = 32000;
  host.DontDestroyOnLoad(overlay);
  engine::Node& label = engine::CreateUINode(overlay, "Label", {100, 100});
  label.rect().anchorMin = label.rect().anchorMax = label.rect().pivot = {0, 1};
  label.rect().anchoredPosition = {50, -32};
  auto& text = label.AddComponent<engine::Text>();
  text.fontSize = 22;
  text.alignment = 0;
  text.color = {1, 1, 0.4f, 1};
  overlay.AddComponent<framework::ShowFPS>().label = &text;
}

// The counting spinner under the loading text (clear of it in every language): it turns while the framework starts (the
// tables, the saves, the wait for the server time) and goes once the home scene is requested,
// when the scene-load spinner and its percentage take over.
void AddCountingSpinner(engine::Node& loadingView, data::StartSceneManager& manager) {
  engine::Node& count = engine::CreateUINode(loadingView, "count", {64, 64});
  count.rect().anchoredPosition = {0, -215};
  count.AddComponent<engine::Image>().sprite = "UI/Icon_Settings";
  auto& spinner = count.AddComponent<progress::CountAnim>();
  manager.onStartUpDone = [&spinner] { spinner.Stop(); };
}

}  // namespace

float TakeVibrationShake(const engine::Host& host) {
  services::StandInSdks* standIns = services::StandInSdks::Instance();
  platform::sim::RecordingHaptics* haptics = standIns ? standIns->haptics() : nullptr;
  if (!haptics || haptics->Calls().empty()) return 0;
  // In reference pixels of the 1080-wide layout, scaled to the screen.
  float reference = 0;
  for (platform::sim::HapticCall call : haptics->Calls()) {
    const float strength = call == platform::sim::HapticCall::Selection ? 8.0f
                           : call == platform::sim::HapticCall::Default ? 16.0f
                                                                         : 28.0f;
    if (strength > reference) reference = strength;
  }
  haptics->Clear();
  return reference * static_cast<float>(host.screenWidth()) / 1080.0f;
}

void SetAppPaused(bool paused) {
  if (framework::AudioManager* audio = framework::AudioManager::Instance()) audio->OnApplicationPause(paused);
  if (progress::PuzzleMatchManager* manager = progress::PuzzleMatchManager::instance) manager->ApplicationPause(paused);
}

void SetAppQuitting() {
  if (progress::PuzzleMatchManager* manager = progress::PuzzleMatchManager::instance) manager->ApplicationQuit();
}

void SetUpGame(engine::Host& host, const GameOptions& options) {
  if (!options.resourceDir.empty()) data::TextResources::SetRoot(options.resourceDir);
  // The server clock and the network manager both take the program's host and signing key
  // over the settings asset's, the table loader its data key.
  server::ServerSettings program;
  program.host = options.serverHost;
  program.signingKey = options.signingKey;
  server::ServerSettings::SetProgramSettings(std::move(program));
  data::Utility::SetProgramDataKey(options.dataKey);
  // Start-up's steps and services, each placing itself in the framework's order.
  server::RegisterServerClock();
  services::RegisterStartupServices();
  services::StandInSdks::Configure(StandInsFor(options));
  server::RegisterNetworkServices();
  progress::RateManager::RegisterService();
  progress::SetCashOutSource([] { return services::KochavaAttributeHandler::HaveCashOut(); });
  InstallHomeActions();
  std::string next = options.scene.empty() ? progress::kHomeScene : options.scene;
  if (options.levelGiven) {
    progress::LevelProgress::SetLastSelectedLevel(options.level);
    next = progress::kGameScene;
  }
  host.RegisterScene("StartScene", [next](engine::Scene& scene) {
    data::BuildStartScene(scene, next, AddCountingSpinner);
  });
  progress::RegisterGameScreens(host);
  server::RegisterCashOutPopups(host.resources());
  board::SelectedGameSetup().level = options.level;
  if (options.seed) {
    board::SelectedGameSetup().seed = *options.seed;
    board::SelectedGameSetup().fixedSeed = true;
  }
  if (options.fps) AddFpsOverlay(host);
  host.LoadScene("StartScene");
}

void SetTextMeasure(std::function<engine::Vec2(const std::string& text, float fontSize)> measure) {
  framework::BestFitBitmapFontText::SetMeasure(std::move(measure));
}

}  // namespace jollop::app
