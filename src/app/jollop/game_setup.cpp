// The game as the player gets it: the first scene brings up the framework (tables, saves,
// server time, texts) and then opens the home screen (or the scene asked for).
#include "app/jollop/game_setup.h"

#include "board/game_scene_setup.h"
#include "progress/level_progress.h"
#include "progress/screens/game_screens.h"
#include "data/start_scene_manager.h"
#include "data/text_resources.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "framework/widgets/text_fit.h"
#include "services/service_startup.h"

namespace jollop::app {
namespace {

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

}  // namespace

void SetUpGame(engine::Host& host, const GameOptions& options) {
  if (!options.resourceDir.empty()) data::TextResources::SetRoot(options.resourceDir);
  services::RegisterStartupServices();
  std::string next = options.scene.empty() ? progress::kHomeScene : options.scene;
  if (options.levelGiven) {
    progress::LevelProgress::SetLastSelectedLevel(options.level);
    next = progress::kGameScene;
  }
  host.RegisterScene("StartScene", [next](engine::Scene& scene) { data::BuildStartScene(scene, next); });
  progress::RegisterGameScreens(host);
  board::SelectedGameSetup().level = options.level;
  if (options.fps) AddFpsOverlay(host);
  host.LoadScene("StartScene");
}

}  // namespace jollop::app
