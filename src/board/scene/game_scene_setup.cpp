#include "board/scene/game_scene_setup.h"

#include "board/hud/game_ui.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/ui.h"
#include "progress/popups/board_popups.h"
#include "progress/shop/currency_bars.h"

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

  // The background again, over the pieces but only above the board (the board scene sizes
  // the strip once the board is built).
  engine::Node& maskCanvas = scene.CreateRoot("BoardMaskCanvas");
  maskCanvas.AddComponent<engine::CanvasScaler>();
  maskCanvas.AddComponent<engine::Canvas>().sortingOrder = 0;
  engine::Node& strip = engine::CreateUINode(maskCanvas, "AboveBoard");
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

  // The coin and dollar balances in the upper corners: rewards fly into them.
  engine::Node* hud = canvas.Find("Hud");
  progress::BuyCoinsBar& coins = progress::BuyCoinsBar::Create(*hud, &game);
  coins.node().rect().anchorMin = coins.node().rect().anchorMax = {0, 1};
  coins.node().rect().anchoredPosition = {180, -45};
  coins.node().set_localScale({0.8f, 0.8f, 1});
  progress::BuyDollarsBar& dollars = progress::BuyDollarsBar::Create(*hud, &game);
  dollars.node().rect().anchorMin = dollars.node().rect().anchorMax = {1, 1};
  dollars.node().rect().anchoredPosition = {-180, -45};
  dollars.node().set_localScale({0.8f, 0.8f, 1});
  // The popups draw over the bars; the bars' bursts over the popups' backdrops.
  ui.node().SetAsFirstSibling();
  game.overlay = &canvas;
}

void RegisterGameScene(engine::Host& host) {
  host.RegisterScene("GameScene", [](engine::Scene& scene) { BuildGameScene(scene, SelectedGameSetup()); });
}

}  // namespace jollop::board
