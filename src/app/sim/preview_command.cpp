// jollop-sim preview: the level's board as the game draws it, once play has started, written
// as a PNG by the desktop front-end's software renderer.
#include <fmt/format.h>

#include "game/game_setup.h"
#include "board/level/level_format.h"
#include "board/scene/game_scene.h"
#include "board/scene/game_scene_setup.h"
#include "board/bots/memory_preferences.h"
#include "engine/core/host.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "platform/desktop/resource_location.h"
#include "platform/platform.h"
#include "sim_commands.h"

namespace jollop::sim {

namespace {
constexpr int kWidth = 540, kHeight = 960;
constexpr double kStep = 1.0 / 60.0;
}  // namespace

int Preview(const Args& a) {
  board::GameSceneSetup setup;
  setup.levelRecord = board::LoadJsonFile<board::Level>(a.files[0]);
  setup.configRecord = board::LoadJsonFile<board::GameConfiguration>(ConfigPath(a));
  setup.seed = a.batch.seed;
  setup.fixedSeed = true;  // the same seed draws the same random blocks
  std::string error;
  auto target = frontend::OffscreenTarget::Create(kWidth, kHeight, &error);
  if (!target) throw std::runtime_error(error);
  frontend::SdlRenderer renderer(target->renderer());
  app::SetTextMeasure([&renderer](const std::string& t, float size) { return renderer.MeasureText(t, size); });
  board::MemoryPreferences prefs;
  const platform::Services previous = platform::Current();
  platform::Services services = previous;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  bool ok = false;
  {
    engine::Host host({kWidth, kHeight, platform::desktop::FindResourceDirectory()});
    host.RegisterScene("GameScene", [setup](engine::Scene& scene) { board::BuildGameScene(scene, setup); });
    host.LoadScene("GameScene");
    // The goals popup closes itself 2.4 s after it opens; the board is shown once it has gone.
    for (int f = 0; f < 60 * 6; ++f) {
      host.Frame(kStep);
      board::GameScene* scene = board::GameScene::Instance();
      if (scene && scene->loaded() && scene->model().gameStarted && !scene->IsPopupOpen() && f > 60 * 3) break;
    }
    const board::GameScene* scene = board::GameScene::Instance();
    if (!scene || !scene->loaded()) throw std::runtime_error("the board scene did not start");
    host.renderer = &renderer;
    for (int f = 0; f < 3; ++f) host.Frame(kStep);
    ok = target->SavePng(a.out, &error);
    host.renderer = nullptr;
  }
  platform::SetCurrent(previous);
  app::SetTextMeasure({});
  if (!ok) throw std::runtime_error(error);
  fmt::print("wrote {}\n", a.out);
  return 0;
}

}  // namespace jollop::sim
