// The game as the player gets it: the first scene brings up the framework (tables, saves,
// server time, texts) and then opens the home screen (or the scene asked for).
#include "app/jollop/game_setup.h"

#include "board/game_scene_setup.h"
#include "progress/level_progress.h"
#include "progress/screens/game_screens.h"
#include "data/start_scene_manager.h"
#include "data/text_resources.h"
#include "engine/scene.h"
#include "services/kochava_attribute_handler.h"
#include "services/service_startup.h"
#include "progress/game/cash_out_switch.h"

namespace jollop::app {

void SetUpGame(engine::Host& host, const GameOptions& options) {
  if (!options.resourceDir.empty()) data::TextResources::SetRoot(options.resourceDir);
  services::RegisterStartupServices();
  // The screens read the cash switch that the attribution handler owns.
  progress::SetCashOutSource([] { return services::KochavaAttributeHandler::HaveCashOut(); });
  std::string next = options.scene.empty() ? progress::kHomeScene : options.scene;
  if (options.levelGiven) {
    progress::LevelProgress::SetLastSelectedLevel(options.level);
    next = progress::kGameScene;
  }
  host.RegisterScene("StartScene", [next](engine::Scene& scene) { data::BuildStartScene(scene, next); });
  progress::RegisterGameScreens(host);
  board::SelectedGameSetup().level = options.level;
  host.LoadScene("StartScene");
}

}  // namespace jollop::app
