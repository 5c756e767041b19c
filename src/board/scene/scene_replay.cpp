#include "board/scene/scene_replay.h"

#include <algorithm>
#include <stdexcept>

#include "board/rules/board_json.h"
#include "board/scene/game_scene_setup.h"
#include "engine/headless_host.h"
#include "engine/core/host.h"

namespace jollop::board {

std::string ReplayOnScene(const SceneReplay& replay, const std::function<void(engine::Host&)>& prepare) {
  engine::HeadlessHost h({1080, 1920, replay.resourceDir});
  GameSceneSetup setup;
  setup.levelRecord = replay.level;
  setup.configRecord = replay.config;
  setup.seed = replay.seed;
  setup.fixedSeed = true;  // a replay is repeatable, seed 0 included
  setup.parts = replay.parts;
  h.host().RegisterScene("GameScene", [setup](engine::Scene& scene) { BuildGameScene(scene, setup); });
  if (prepare) prepare(h.host());
  h.host().LoadScene("GameScene");
  h.StepFrame();
  // The scene is looked up afresh for every step: a tap may have replaced it.
  const auto started = [&h]() -> GameScene* {
    // Play starts when the goals popup closes itself (2.4 s after it opens).
    for (int frame = 0; frame < 600; ++frame) {
      GameScene* scene = GameScene::Instance();
      if (scene && scene->loaded() && scene->model().gameStarted) return scene;
      h.StepFrame();
    }
    GameScene* scene = GameScene::Instance();
    if (!scene || !scene->loaded()) throw std::runtime_error("the board scene did not start or is gone");
    return scene;
  };
  if (replay.tapTimes.size() != replay.taps.size()) {
    for (const auto& [x, y] : replay.taps) {
      h.PressAt(started()->CellScreenPoint(x + y * replay.level.width));
      h.StepSeconds(replay.settleSeconds);
    }
    return BoardStateJson(started()->flow());
  }
  // Timed taps: frame by frame until each tap's time.
  started();
  double elapsed = 0;
  const auto runUntil = [&](double time) {
    while (elapsed + 1e-9 < time) {
      h.StepFrame();
      elapsed += engine::HeadlessHost::kFrameSeconds;
    }
  };
  for (std::size_t i = 0; i < replay.taps.size(); ++i) {
    // A press is read in the frame that PressAt steps, so that frame is the one that ends
    // at the tap's time; and it counts, or the scene's clock (and a timed level's countdown)
    // would run one frame ahead of the taps for every tap.
    runUntil(replay.tapTimes[i] - engine::HeadlessHost::kFrameSeconds);
    GameScene* scene = started();
    const auto [x, y] = replay.taps[i];
    if (i < replay.armedBoosters.size() && replay.armedBoosters[i] >= 0)
      scene->flow().OnBoosterButtonPressed(static_cast<BoosterType>(replay.armedBoosters[i]));
    h.PressAt(scene->CellScreenPoint(x + y * replay.level.width));
    elapsed += engine::HeadlessHost::kFrameSeconds;
  }
  runUntil(std::max(elapsed + replay.settleSeconds, replay.endSeconds));
  return BoardStateJson(started()->flow());
}

}  // namespace jollop::board
