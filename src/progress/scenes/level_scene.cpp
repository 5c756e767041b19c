#include "progress/scenes/level_scene.h"

#include <algorithm>
#include <cmath>

#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "engine/core/resources.h"
#include "engine/anim/tween.h"
#include "platform/log.h"
#include "framework/widgets/screen_fit.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "screens/popup.h"
#include "progress/popups/buy_lives_bar.h"
#include "screens/scene_transition.h"
#include "progress/scenes/level_button.h"
#include "progress/scenes/screen_parts.h"
#include "progress/shop/currency_bars.h"
#include "screens/ui_kit.h"

namespace jollop::progress {
namespace {

constexpr float kRowHeight = 260;
constexpr float kPathSwing = 300;

// The horizontal place of a level on the winding path.
float PathX(int level) { return kPathSwing * std::sin(static_cast<float>(level - 1) * 0.7f); }

// A map row: the level's button at its place on the path, and the dots leading up to the
// next level.
void BuildRow(engine::Node& row) {
  row.rect().sizeDelta = {1080, kRowHeight};
  for (int d = 0; d < 3; ++d) ui::Image(row, "Dot" + std::to_string(d + 1), "Particle/Circle", {34, 34});
  engine::Node& button = row.CreateChild("LevelButton");
  BuildLevelButton(button);
}

// Keeps a row's button and dots on the path for the level it shows.
class PathPlacer : public engine::CloneableComponent<PathPlacer, framework::LoopScrollViewItem> {
 public:
  LevelButton* button = nullptr;
  void UpdateItem(int index) override {
    LoopScrollViewItem::UpdateItem(index);
    if (!button) Resolve();
    if (!button) return;
    button->UpdateItem(index);
    const int level = button->numLevel;
    node().set_name("Level" + std::to_string(level));  // "Map/Content/Level12"
    const float x = PathX(level);
    button->node().set_localPosition({x, 0, 0});
    // Dots from this level up towards the next one (half a row above).
    const float nx = PathX(level + 1);
    for (int d = 0; d < 3; ++d) {
      engine::Node* dot = node().Find("Dot" + std::to_string(d + 1));
      if (!dot) continue;
      const float t = 0.3f + 0.2f * static_cast<float>(d);
      dot->SetActive(level < LevelScene::kLevelCount);
      dot->set_localPosition({x + (nx - x) * t, kRowHeight * t, 0});
      // The path already travelled is golden.
      if (auto* img = dot->GetComponent<engine::Image>())
        img->color = level < LevelProgress::NextLevel() ? engine::Color{1, 0.9f, 0.45f, 1} : engine::Color{1, 1, 1, 0.6f};
    }
  }

 protected:
  void OnCreate() override { Resolve(); }

 private:
  void Resolve() {
    if (engine::Node* b = node().Find("LevelButton")) button = b->GetComponent<LevelButton>();
    if (button) button->levelCount = LevelScene::kLevelCount;
  }
};

}  // namespace

void LevelScene::OnStart() {
  if (!map || !scrollRect) return;
  scrollRect->vertical = false;
  map->Init(kLevelCount);
  PuzzleMatchManager* manager = PuzzleMatchManager::instance;
  const int level = manager ? manager->lastSelectedLevel() : 1;
  int entry = EntryOf(level);
  const bool found = entry >= 0 && entry < map->totalCount();
  if (!found) {
    platform::LogInfo("未找到按钮");
    entry = map->totalCount() - 1;
  }
  // The chosen level sits in the middle of the view.
  const float viewHeight = scrollRect->node().RectSize().y;
  const float maxScroll = std::max(map->content()->RectSize().y - viewHeight, 0.0f);
  map->SetScrollPosition(std::clamp(-map->EntryPosition(entry).y - viewHeight / 2, 0.0f, maxScroll));
  if (manager && manager->unlockedNextLevel && found) StartRoutine(EnableScrollLater());
  else scrollRect->vertical = true;
}

engine::Routine LevelScene::EnableScrollLater() {
  co_await engine::Wait(0.5);
  if (scrollRect) scrollRect->vertical = true;
}

void LevelScene::OpenSignIn() { OpenPopup<Popup>("Popups/SignInPopup"); }

void LevelScene::GoHome() { Transition::LoadLevel("HomeScene", 1.0f, engine::Color::Black()); }

void BuildLevelScene(engine::Scene& scene) {
  AddLoader(scene);
  engine::Node& canvas = ScreenCanvas(scene, "LevelCanvas");
  auto& levels = scene.CreateRoot("LevelScene").AddComponent<LevelScene>();
  levels.overlay = &canvas;

  // The map fills the screen under the top bar.
  engine::Node& view = engine::CreateUINode(canvas, "Map");
  view.StretchToParent();
  view.AddComponent<engine::RectMask>();
  auto& viewImage = view.AddComponent<engine::Image>();
  viewImage.color = {1, 1, 1, 0};  // takes the drags anywhere on the map
  engine::Node& content = engine::CreateUINode(view, "Content", {1080, 1920});
  auto& scroll = view.AddComponent<engine::ScrollRect>();
  scroll.content = &content;
  scroll.horizontal = false;
  scroll.vertical = true;
  scroll.inertia = true;  // a flick sends the map gliding
  levels.scrollRect = &scroll;

  engine::Node& templ = engine::CreateUINode(view, "MapRow", {1080, kRowHeight});
  templ.SetActive(false);
  BuildRow(templ);
  templ.AddComponent<PathPlacer>();
  auto& map = view.AddComponent<framework::LoopScrollView>();
  map.itemTemplate = &templ;
  map.itemSize = {1080, kRowHeight};
  map.vBlank = {420, 520};
  map.preloadThreshold = 120;
  levels.map = &map;

  // Top bar: lives, coins, home; the daily reward button below the lives.
  engine::Node& top = ui::Image(canvas, "TopBar", "UI/PanelInner", {1080, 190});
  ui::AnchorAt(top, {0.5f, 1}, {0, -95});
  top.GetComponent<engine::Image>()->raycastTarget = true;
  auto& notch = canvas.AddComponent<framework::ScreenAutoAdaptation>();
  notch.top = &top;
  notch.isUp = true;  // the bar moves down, away from the notch
  BuildBuyLivesBar(top, {-300, 0});
  // The coin and dollar bars: rewards on the map fly into them; the dollar bar shows only
  // for players with the cash layer.
  BuyCoinsBar& coins = BuyCoinsBar::Create(top, &levels);
  ui::AnchorAt(coins.node(), {0.5f, 0.5f}, {90, 0});
  coins.node().set_localScale({0.75f, 0.75f, 1});
  BuyDollarsBar& dollars = BuyDollarsBar::Create(top, &levels);
  ui::AnchorAt(dollars.node(), {0.5f, 0.5f}, {360, -150});  // hanging under the bar
  dollars.node().set_localScale({0.75f, 0.75f, 1});
  AnimatedButton& home = ui::IconButton(top, "HomeButton", "UI/Icon_Back", {440, 0}, 140, "Orange");
  home.onClick.AddListener([&levels] { levels.GoHome(); });
  AnimatedButton& signIn = ui::IconButton(canvas, "SignInButton", "UI/Wheel", {0, 0}, 170, "Yellow");
  ui::AnchorAt(signIn.node(), {0, 1}, {160, -300});
  LocalText(signIn.node(), "Caption", data::text_key::kMapDailyReward, {0, -110}, {300, 60}, 36, ui::kCaption);
  signIn.onClick.AddListener([&levels] { levels.OpenSignIn(); });
  levels.signInButton = &signIn.node();
}

}  // namespace jollop::progress
