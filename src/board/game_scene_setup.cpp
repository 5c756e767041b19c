/*
 * Builds the node tree of the level scene: a camera, a background canvas, and a game canvas with
 * the top bar. Pointers to the labels, goal row and score bar are gathered in a GameHud and given
 * to the GameScene component, which fills them during play. RegisterGameScene ties the builder to
 * a scene name, and the builder takes its setup from SelectedGameSetup, so that object must be
 * filled in before the scene is built.
 */
#include "board/game_scene_setup.h"

#include "data/lt_localization.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "progress/board_popups.h"

namespace jollop::board {
namespace {

// Text on the light panels.
constexpr engine::Color kPanelInk{0.36f, 0.2f, 0.52f, 1};

engine::Text& HudText(engine::Node& parent, const std::string& name, engine::Vec2 pos, float size, const std::string& text) {
  engine::Node& n = engine::CreateUINode(parent, name, {320, 90});
  n.rect().anchoredPosition = pos;
  auto& t = n.AddComponent<engine::Text>();
  t.fontSize = size;
  t.text = text;
  t.color = kPanelInk;
  return t;
}

}  // namespace

// One object for the whole program, made on the first call. It is returned by reference so that
// callers can change it, and it keeps its values between levels.
GameSceneSetup& SelectedGameSetup() {
  static GameSceneSetup setup;
  return setup;
}

void BuildGameScene(engine::Scene& scene, const GameSceneSetup& setup) {
  engine::Host& host = engine::Host::Current();
  progress::RegisterBoardPopups(host.resources());

  engine::Node& camera = scene.CreateRoot("Main Camera");
  // Stands back from the board, whose pieces lie at z 0.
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
  // The picture covers the whole screen and must not catch presses meant for the board.
  bg.raycastTarget = false;

  engine::Node& canvas = scene.CreateRoot("GameCanvas");
  canvas.AddComponent<engine::CanvasScaler>();
  canvas.AddComponent<engine::Canvas>().sortingOrder = 0;

  // Top bar: limit on the left, goals in the middle, score on the right.
  engine::Node& top = engine::CreateUINode(canvas, "TopBar", {1040, 330});
  // Anchor and pivot both sit at the top centre, so the panel hangs 30 units below the screen's
  // upper edge at any height.
  top.rect().anchorMin = top.rect().anchorMax = {0.5f, 1};
  top.rect().pivot = {0.5f, 1};
  top.rect().anchoredPosition = {0, -30};
  auto& topImage = top.AddComponent<engine::Image>();
  topImage.sprite = "UI/Panel";
  topImage.raycastTarget = false;
  GameHud hud;
  hud.limitTitle = &HudText(top, "LimitTitle", {-380, 90}, 44, "");
  hud.limitText = &HudText(top, "LimitText", {-380, 10}, 84, "");
  HudText(top, "ScoreTitle", {380, 90}, 44, data::LTLocalization::GetText(data::text_key::kScore));
  hud.scoreText = &HudText(top, "ScoreText", {380, 10}, 72, "0");
  // Spans -220 to 220, exactly the room between the 320-wide side labels centred at -380 and 380.
  engine::Node& goals = engine::CreateUINode(top, "Goals", {440, 170});
  goals.rect().anchoredPosition = {0, 30};
  goals.AddComponent<engine::HorizontalLayoutGroup>().spacing = 10;
  hud.goalRow = &goals;
  engine::Node& barBack = engine::CreateUINode(top, "ScoreBar", {960, 56});
  barBack.rect().anchoredPosition = {0, -110};
  auto& back = barBack.AddComponent<engine::Image>();
  back.sprite = "UI/BarBack";
  back.raycastTarget = false;
  engine::Node& fill = engine::CreateUINode(barBack, "Fill");
  fill.StretchToParent();
  auto& fillImage = fill.AddComponent<engine::Image>();
  fillImage.sprite = "UI/BarFill";
  fillImage.filled = true;
  fillImage.fillAmount = 0;
  fillImage.raycastTarget = false;
  hud.scoreBar = &fillImage;

  engine::Node& controller = scene.CreateRoot("GameScene");
  auto& game = controller.AddComponent<GameScene>();
  // Setup, HUD and overlay are plain fields that GameScene reads in OnStart, so they have to be
  // set before it runs.
  game.setup = setup;
  game.hud = hud;
  game.overlay = &canvas;
}

void RegisterGameScene(engine::Host& host) {
  // The setup is read inside the callback, so each build sees the values current at that time, not
  // those at registration.
  host.RegisterScene("GameScene", [](engine::Scene& scene) { BuildGameScene(scene, SelectedGameSetup()); });
}

}  // namespace jollop::board
