/*
 * Builds the board scene as a node tree and makes it loadable by name. The roots are a camera, a
 * background canvas, a mask canvas, the HUD canvas and the controller node, which gets the setup
 * and pointers to the HUD, the mask strip and the overlay canvas. The registered callback reads
 * the shared selected setup at each load, so a level has to be chosen before the load begins.
 */
#include "board/scene/game_scene_setup.h"

#include "board/hud/game_ui.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/ui.h"

namespace jollop::board {

// The setup is one function-local object handed out by reference, so a caller's changes stay in
// place for later loads until overwritten.
GameSceneSetup& SelectedGameSetup() {
  static GameSceneSetup setup;
  return setup;
}

void BuildGameScene(engine::Scene& scene, const GameSceneSetup& setup) {
  engine::Host& host = engine::Host::Current();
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
  // The picture is no raycast target, so it does not take presses meant for the board.
  bg.raycastTarget = false;

  // The background again, over the pieces but only above the board (the board scene sizes
  // the strip once the board is built).
  engine::Node& maskCanvas = scene.CreateRoot("BoardMaskCanvas");
  maskCanvas.AddComponent<engine::CanvasScaler>();
  maskCanvas.AddComponent<engine::Canvas>().sortingOrder = 0;
  engine::Node& strip = engine::CreateUINode(maskCanvas, "AboveBoard");
  // Anchors and pivot lie on the top edge, so a height set later grows downward from there; until
  // then the strip has zero height.
  strip.rect().anchorMin = {0, 1};
  strip.rect().anchorMax = {1, 1};
  strip.rect().pivot = {0.5f, 1};
  strip.rect().sizeDelta = {0, 0};
  strip.AddComponent<engine::RectMask>();
  engine::Node& stripImage = engine::CreateUINode(strip, "Background");
  stripImage.rect().anchorMin = {0, 1};
  stripImage.rect().anchorMax = {1, 1};
  stripImage.rect().pivot = {0.5f, 1};
  auto& stripBg = stripImage.AddComponent<engine::Image>();
  stripBg.sprite = "UI/Background";
  stripBg.raycastTarget = false;

  engine::Node& canvas = scene.CreateRoot("GameCanvas");
  canvas.AddComponent<engine::CanvasScaler>();
  canvas.AddComponent<engine::Canvas>().sortingOrder = 0;

  GameUi& ui = GameUi::Build(canvas, host.screenWidth() > host.screenHeight());

  engine::Node& controller = scene.CreateRoot("GameScene");
  auto& game = controller.AddComponent<GameScene>();
  game.setup = setup;
  game.gameUi = &ui;
  game.boardTopMask = &strip;

  // What the layers above add: the popups' templates, the balance bars on the HUD.
  if (setup.parts) setup.parts->Build(game, game, *canvas.Find("Hud"));
  // The popups draw over the bars; the bars' bursts over the popups' backdrops.
  ui.node().SetAsFirstSibling();
  game.overlay = &canvas;
}

void RegisterGameScene(engine::Host& host, std::shared_ptr<BoardSceneParts> parts) {
  host.RegisterScene("GameScene", [parts](engine::Scene& scene) {
    // Works on a copy, so putting in the captured parts leaves the shared setup unchanged.
    GameSceneSetup setup = SelectedGameSetup();
    if (parts) setup.parts = parts;
    BuildGameScene(scene, setup);
  });
}

}  // namespace jollop::board
