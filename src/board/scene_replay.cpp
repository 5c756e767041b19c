#include "board/scene_replay.h"

#include "board/board_json.h"
#include "board/game_scene_setup.h"
#include "board/level_format.h"
#include "engine/headless_host.h"
#include "engine/host.h"

namespace jollop::board {

std::string ReplayOnScene(const SceneReplay& replay) {
  // Fail early, with the file's own error, before any scene runs.
  const Level level = LoadJsonFile<Level>(replay.levelFile);
  LoadJsonFile<GameConfiguration>(replay.configFile);

  engine::HeadlessHost h({1080, 1920, replay.resourceDir});
  GameSceneSetup setup;
  setup.levelFile = replay.levelFile;
  setup.configFile = replay.configFile;
  setup.seed = replay.seed;
  h.host().RegisterScene("GameScene", [setup](engine::Scene& scene) { BuildGameScene(scene, setup); });
  h.host().LoadScene("GameScene");
  h.StepFrame();
  GameScene* scene = GameScene::Instance();
  // Play starts when the goals popup closes itself (2.4 s after it opens).
  for (int frame = 0; frame < 600 && scene && !(scene->loaded() && scene->model().gameStarted); ++frame) h.StepFrame();
  if (!scene || !scene->loaded()) throw LevelFormatError(replay.levelFile, "the board scene did not start");
  for (const auto& [x, y] : replay.taps) {
    h.PressAt(scene->CellScreenPoint(x + y * level.width));
    h.StepSeconds(replay.settleSeconds);
  }
  return BoardStateJson(scene->flow());
}

}  // namespace jollop::board
