#include "progress/board_popups.h"

#include <fmt/format.h>

#include "board/game_scene.h"
#include "board/game_scene_setup.h"
#include "data/lt_localization.h"
#include "engine/host.h"
#include "engine/ui.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/level_goals_popup.h"
#include "progress/scene_transition.h"

namespace jollop::progress {
namespace {

using data::LTLocalization;
namespace key = data::text_key;

engine::Text& AddText(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size, float fontSize,
                      const std::string& text = "") {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  auto& t = n.AddComponent<engine::Text>();
  t.fontSize = fontSize;
  t.text = text;
  t.color = {0.36f, 0.2f, 0.52f, 1};  // ink on the light panel
  return t;
}

AnimatedButton& AddButton(engine::Node& parent, const std::string& name, const std::string& label, engine::Vec2 pos,
                          const std::string& colour = "Green") {
  engine::Node& n = engine::CreateUINode(parent, name, {380, 150});
  n.rect().anchoredPosition = pos;
  n.AddComponent<engine::Image>().sprite = "UI/Button_" + colour;
  n.AddComponent<engine::Animator>();
  AddText(n, "Label", {0, 6}, {360, 120}, 56, label).color = engine::Color::White();
  return n.AddComponent<AnimatedButton>();
}

// The shared frame: a panel with a title and a body, centred on the screen.
template <typename T>
T& Frame(engine::Node& root, engine::Vec2 panelSize, const std::string& title) {
  root.StretchToParent();
  root.AddComponent<engine::Animator>();
  engine::Node& panel = engine::CreateUINode(root, "Panel", panelSize);
  panel.AddComponent<engine::Image>().sprite = "UI/Panel";
  T& popup = root.AddComponent<T>();
  popup.title = &AddText(panel, "Title", {0, panelSize.y / 2 - 170}, {panelSize.x - 160, 120}, 76, title);
  popup.body = &AddText(panel, "Body", {0, 40}, {panelSize.x - 120, 300}, 52);
  return popup;
}

}  // namespace

void MessagePopup::OnStart() {
  Popup::OnStart();
  if (autoCloseSeconds > 0) StartRoutine(CloseLater());
}

engine::Routine MessagePopup::CloseLater() {
  co_await engine::Wait(autoCloseSeconds);
  Close();
}

void WinPopup::Set(const board::WinPopupSetup& setup) {
  result = setup;
  SetTitle(LTLocalization::GetText(key::kLevel, {std::to_string(setup.level)}));
  SetText(fmt::format("{} {}\n{} +{}", LTLocalization::GetText(key::kScore), setup.score,
                      LTLocalization::GetText(key::kCoins), setup.coins));
  for (int i = 0; i < 3; ++i)
    if (stars[i]) stars[i]->sprite = i < setup.stars ? "UI/StarFilled" : "UI/StarEmpty";
}

void WinPopup::Next() {
  // Back to the level map, which shows the level just unlocked.
  Close();
  Transition::LoadLevel("LevelScene", 1.0f, engine::Color::Black());
}

void LosePopup::Replay() {
  // A replay costs a life; with none left the buy-lives popup opens instead.
  board::GameScene* scene = board;
  LivesSystem* lives = PuzzleMatchManager::instance ? PuzzleMatchManager::instance->livesSystem : nullptr;
  if (lives) lives->RemoveLife();
  if (lives && lives->Lives() <= 0) {
    BaseScene* parent = parentScene;
    Close();
    if (parent) parent->OpenPopup<Popup>("Popups/BuyLivesPopup");
    return;
  }
  Close();
  if (scene && scene->loaded()) scene->flow().ResetLevelData();
}

void DollarPopup::OnStart() {
  MessagePopup::OnStart();
  SetText(fmt::format("${:.2f}\n{}", amount, LTLocalization::GetText(key::kDollarMessage)));
}

void DollarPopup::Collect() {
  Close();
  if (auto* scene = board::GameScene::Instance(); scene && scene->loaded()) scene->flow().OpenWinPopup();
}

void RegisterBoardPopups(engine::Resources& res) {
  if (res.HasPrefab("Popups/LevelGoalsPopup")) return;

  res.RegisterPrefab("Popups/LevelGoalsPopup", [](engine::Node& root) {
    root.StretchToParent();
    root.AddComponent<engine::Animator>();
    engine::Node& panel = engine::CreateUINode(root, "Panel", {900, 620});
    panel.AddComponent<engine::Image>().sprite = "UI/Panel";
    auto& popup = root.AddComponent<LevelGoalsPopup>();
    popup.headline = &AddText(panel, "Headline", {0, 200}, {800, 120}, 80, LTLocalization::GetText(key::kGoalsTitle)).node();
    popup.scoreTarget = &AddText(panel, "ScoreTarget", {0, 200}, {800, 120}, 64);
    engine::Node& group = engine::CreateUINode(panel, "GoalGroup", {820, 220});
    group.rect().anchoredPosition = {0, -40};
    group.AddComponent<engine::HorizontalLayoutGroup>().spacing = 30;
    popup.goalGroup = &group;
  });

  res.RegisterPrefab("Popups/WinPopup", [](engine::Node& root) {
    auto& popup = Frame<WinPopup>(root, {900, 1100}, LTLocalization::GetText(key::kWinTitle));
    engine::Node& panel = *root.Find("Panel");
    for (int i = 0; i < 3; ++i) {
      engine::Node& star = engine::CreateUINode(panel, "Star" + std::to_string(i + 1), {170, 170});
      star.rect().anchoredPosition = {static_cast<float>((i - 1) * 200), i == 1 ? 230.0f : 200.0f};
      popup.stars[i] = &star.AddComponent<engine::Image>();
      popup.stars[i]->sprite = "UI/StarEmpty";
    }
    popup.body->node().rect().anchoredPosition = {0, -20};
    AddButton(panel, "NextButton", LTLocalization::GetText(key::kContinue), {0, -380}).onClick.AddListener([&popup] { popup.Next(); });
  });

  res.RegisterPrefab("Popups/LosePopup", [](engine::Node& root) {
    auto& popup = Frame<LosePopup>(root, {900, 900}, LTLocalization::GetText(key::kLoseTitle));
    AddButton(*root.Find("Panel"), "ReplayButton", LTLocalization::GetText(key::kReplay), {0, -280}, "Orange").onClick.AddListener([&popup] {
      popup.Replay();
    });
  });

  res.RegisterPrefab("Popups/DollarPopup", [](engine::Node& root) {
    auto& popup = Frame<DollarPopup>(root, {900, 900}, LTLocalization::GetText(key::kDollarTitle));
    AddButton(*root.Find("Panel"), "CollectButton", LTLocalization::GetText(key::kCollect), {0, -280}).onClick.AddListener([&popup] {
      popup.Collect();
    });
  });

  auto notice = [&res](const std::string& path, std::string_view titleKey, std::string_view textKey, float seconds) {
    res.RegisterPrefab(path, [titleKey, textKey, seconds](engine::Node& root) {
      auto& popup = Frame<MessagePopup>(root, {900, 700}, LTLocalization::GetText(titleKey));
      popup.body->text = textKey.empty() ? std::string() : LTLocalization::GetText(textKey);
      popup.autoCloseSeconds = seconds;
      if (seconds <= 0)
        AddButton(*root.Find("Panel"), "CloseButton", LTLocalization::GetText(key::kOk), {0, -220}).onClick.AddListener([&popup] { popup.Close(); });
    });
  };
  notice("Popups/BoosterAwardPopup", key::kBoosterAwardTitle, key::kBoosterAwardMessage, 1.5f);
  notice("Popups/RegenLevelPopup", key::kRegenLevel3, {}, 3.0f);
  notice("Popups/BuyBoostersPopup", key::kShopTitle, {}, 0);
  notice("Popups/ExitGamePopup", key::kExitLevelTitle, key::kExitLevelMessage, 0);
}

}  // namespace jollop::progress
