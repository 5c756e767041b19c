#include "board/game_scene_setup.h"

#include "board/hud/game_ui.h"

#include "engine/node.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "progress/board_popups.h"

namespace jollop::board {

GameSceneSetup& SelectedGameSetup() {
  static GameSceneSetup setup;
  return setup;
}

void BuildGameScene(engine::Scene& scene, const GameSceneSetup& setup) {
  engine::Host& host = engine::Host::Current();
  progress::RegisterBoardPopups(host.resources());

  engine::Node& camera = scene.CreateRoot("Main Camera");
  camera.set_localPosition({0, 0, -10});
  auto& cam = camera.AddComponent<engine::Camera>();
  cam.backgroundColor = {0.16f, 0.22f, 0.42f, 1};

  engine::Node& background = scene.CreateRoot("BackgroundCanvas");
  background.AddComponent<engine::CanvasScaler>();
  background.AddComponent<engine::Canvas>().sortingOrder = -10;
  engine::Node& bgImage = engine::CreateUINode(background, "Background");
  bgImage.StretchToParent();
  auto& bg = bgImage.AddComponent<engine::Image>();
  bg.sprite = "UI/Background";
  bg.raycastTarget = false;

  engine::Node& canvas = scene.CreateRoot("GameCanvas");
  canvas.AddComponent<engine::CanvasScaler>();
  canvas.AddComponent<engine::Canvas>().sortingOrder = 0;

  GameUi& ui = GameUi::Build(canvas, host.screenWidth() > host.screenHeight());

  engine::Node& controller = scene.CreateRoot("GameScene");
  auto& game = controller.AddComponent<GameScene>();
  game.setup = setup;
  game.gameUi = &ui;
  game.overlay = &canvas;
}

void RegisterGameScene(engine::Host& host) {
  host.RegisterScene("GameScene", [](engine::Scene& scene) { BuildGameScene(scene, SelectedGameSetup()); });
}

}  // namespace jollop::board
