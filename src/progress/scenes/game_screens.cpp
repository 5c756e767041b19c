#include "progress/scenes/game_screens.h"

#include "board/scene/game_scene_setup.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "framework/camera/camera_move.h"
#include "progress/popups/board_popups.h"
#include "progress/popups/board_scene_parts.h"
#include "progress/game/loader.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "progress/popups/alert_popup.h"
#include "progress/popups/buy_lives_popup.h"
#include "progress/popups/start_game_popup.h"
#include "progress/scenes/home_scene.h"
#include "progress/scenes/screen_notices.h"
#include "progress/scenes/level_scene.h"
#include "progress/settings/settings_popup.h"
#include "progress/signin/sign_in_popup.h"

namespace jollop::progress {
namespace {

void BuildBoardScene(engine::Scene& scene) {
  scene.CreateRoot("Loader").AddComponent<Loader>();
  board::GameSceneSetup setup = board::SelectedGameSetup();
  // The stored last chosen level, as the map would play it: the game manager may not exist
  // yet (the scene opened straight from start-up); its loader creates it when the scene starts.
  setup.level = LevelProgress::LastSelectedLevel();
  setup.parts = BoardPopupParts();
  PuzzleMatchManager* manager = PuzzleMatchManager::instance;
  board::BuildGameScene(scene, setup);
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    if (scene.root(i)->name() == "Main Camera") scene.root(i)->AddComponent<framework::CameraMove>();
  // The scene is not active while it is built: look through its roots. Without a manager
  // yet, the board takes the one its loader makes as the scene starts.
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    if (auto* game = scene.root(i)->GetComponent<board::GameScene>()) {
      if (manager) game->environment = &manager->boardEnvironment();
      game->environmentSource = []() -> board::BoardEnvironment* {
        PuzzleMatchManager* m = PuzzleMatchManager::instance;
        return m ? &m->boardEnvironment() : nullptr;
      };
    }
}

}  // namespace

void RegisterScreenPopups(engine::Resources& res) {
  PuzzleMatchManager::RegisterTemplate(res);
  if (res.HasPrefab("Popups/StartGamePopup")) return;
  RegisterStartGamePopup(res);
  RegisterAlertPopup(res);
  RegisterBuyLivesPopup(res);
  RegisterDialogView(res);
}

void RegisterGameScreens(engine::Host& host) {
  RegisterScreenPopups(host.resources());
  RegisterBoardPopups(host.resources());
  RegisterSettingsPopups(host.resources());
  RegisterSignInPopup(host.resources());
  host.RegisterScene(kHomeScene, [](engine::Scene& scene) { BuildHomeScene(scene); });
  host.RegisterScene(kLevelScene, [](engine::Scene& scene) { BuildLevelScene(scene); });
  host.RegisterScene(kGameScene, [](engine::Scene& scene) { BuildBoardScene(scene); });
}

}  // namespace jollop::progress
