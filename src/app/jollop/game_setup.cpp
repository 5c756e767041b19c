// The game as the player gets it: the first scene brings up the framework (tables, saves,
// server time, texts) and then opens the board of the chosen level.
#include "app/jollop/game_setup.h"

#include "board/game_scene_setup.h"
#include "data/start_scene_manager.h"
#include "data/text_resources.h"
#include "engine/scene.h"
#include "services/service_startup.h"

namespace jollop::app {

void SetUpGame(engine::Host& host, const GameOptions& options) {
  if (!options.resourceDir.empty()) data::TextResources::SetRoot(options.resourceDir);
  services::RegisterStartupServices();
  // Until the home screen and the level map exist, start-up leads straight to the board.
  host.RegisterScene("StartScene", [](engine::Scene& scene) { data::BuildStartScene(scene, "GameScene"); });
  board::RegisterGameScene(host);
  board::SelectedGameSetup().level = options.level;
  host.LoadScene("StartScene");
}

}  // namespace jollop::app
