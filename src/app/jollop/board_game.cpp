#include "app/jollop/board_game.h"

#include "board/game_scene_setup.h"
#include "data/start_scene_manager.h"
#include "data/text_resources.h"
#include "engine/scene.h"

namespace jollop::app {

void SetUpBoardGame(engine::Host& host, const GameOptions& options) {
  if (!options.resourceDir.empty()) data::TextResources::SetRoot(options.resourceDir);
  // Until the home screen and the level map exist, start-up leads straight to the board.
  host.RegisterScene("StartScene", [](engine::Scene& scene) { data::BuildStartScene(scene, "GameScene"); });
  board::RegisterGameScene(host);
  board::SelectedGameSetup().level = options.level;
  host.LoadScene("StartScene");
}

}  // namespace jollop::app
