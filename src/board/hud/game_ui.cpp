#include "board/hud/game_ui.h"

#include <algorithm>
#include <string>

#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "framework/widgets/best_fit_text.h"
#include "screens/popup.h"
#include "screens/ui_kit.h"

namespace jollop::board {
namespace {

namespace key = data::text_key;

using progress::ui::kPanelInk;
constexpr engine::Vec2 kTopBarSize{1040, 360};
constexpr float kBoosterSize = 170;

engine::Text& HudText(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size, float fontSize,
                      const std::string& text = "") {
  return progress::ui::Text(parent, name, pos, size, fontSize, text, kPanelInk);
}

engine::Node& RoundButton(engine::Node& parent, const std::string& name, const std::string& icon, float size) {
  engine::Node& n = engine::CreateUINode(parent, name, {size, size});
  n.AddComponent<engine::Image>().sprite = "UI/Button_Blue";
  n.AddComponent<engine::Animator>();
  engine::Node& i = engine::CreateUINode(n, "Icon", {size * 0.6f, size * 0.6f});
  auto& img = i.AddComponent<engine::Image>();
  img.sprite = icon;
  img.raycastTarget = false;
  n.AddComponent<progress::AnimatedButton>();
  return n;
}

}  // namespace

void GameUi::OnCreate() {
  if (goalHeadline) goalHeadline->SetActive(false);
  if (scoreGoalHeadline) scoreGoalHeadline->SetActive(false);
}

GameUi& GameUi::Build(engine::Node& canvas, bool landscape) {
  engine::Node& hudRoot = engine::CreateUINode(canvas, "Hud");
  hudRoot.StretchToParent();

  // The top panel: limit on the left, goals in the middle, score on the right, the score
  // bar along its foot and the level number on a ribbon above it. In a landscape window it
  // stands left of the board, smaller, so that it never covers the board.
  engine::Node& top = engine::CreateUINode(hudRoot, "TopBar", kTopBarSize);
  if (landscape) {
    top.rect().anchorMin = top.rect().anchorMax = {0, 0.5f};
    top.rect().pivot = {0, 0.5f};
    top.rect().anchoredPosition = {24, 80};
    top.set_localScale({0.6f, 0.6f, 1});
  } else {
    top.rect().anchorMin = top.rect().anchorMax = {0.5f, 1};
    top.rect().pivot = {0.5f, 1};
    top.rect().anchoredPosition = {0, -70};
  }
  auto& topImage = top.AddComponent<engine::Image>();
  topImage.sprite = "UI/Panel";
  topImage.raycastTarget = false;

  auto& ui = hudRoot.AddComponent<GameUi>();
  engine::Node& ribbon = engine::CreateUINode(top, "Ribbon", {420, 110});
  ribbon.rect().anchorMin = ribbon.rect().anchorMax = {0.5f, 1};
  ribbon.rect().anchoredPosition = {0, 20};
  ribbon.AddComponent<engine::Image>().sprite = "UI/Ribbon";
  ribbon.GetComponent<engine::Image>()->raycastTarget = false;
  ui.levelText = &HudText(ribbon, "LevelText", {0, 8}, {360, 80}, 50);
  ui.levelText->color = engine::Color::White();

  // Left and right columns keep inside the panel's rounded frame: the boxes are narrower
  // than the panel's side areas and the texts shrink to their box.
  ui.limitTitleText = &HudText(top, "LimitTitle", {-345, 70}, {230, 60}, 42);
  ui.limitText = &HudText(top, "LimitText", {-345, -5}, {230, 96}, 80);
  HudText(top, "ScoreTitle", {345, 70}, {230, 60}, 42, data::LTLocalization::GetText(key::kScore));
  ui.scoreText = &HudText(top, "ScoreText", {345, -5}, {230, 96}, 72, "0");
  // The numbers shrink to their box: "01:29" and five-digit scores stay inside the frame.
  for (engine::Text* t : {ui.limitTitleText, ui.limitText, ui.scoreText}) {
    auto& fit = t->node().AddComponent<framework::BestFitBitmapFontText>();
    fit.minResizeSize = 24;
    fit.maxResizeSize = t->fontSize;
  }

  ui.goalHeadline = &HudText(top, "GoalsHeadline", {0, 95}, {440, 56}, 40, data::LTLocalization::GetText(key::kHudGoals)).node();
  // The score goal's headline: its title and target, laid out by SetGoals (one line above
  // the counters, or large in the middle when the level has no counters).
  engine::Node& scoreGoal = engine::CreateUINode(top, "ScoreGoalHeadline", {440, 200});
  ui.scoreGoalTitleText = &HudText(scoreGoal, "Title", {0, 0}, {440, 56}, 40, data::LTLocalization::GetText(key::kHudTargetScore));
  ui.scoreGoalAmountText = &HudText(scoreGoal, "Amount", {0, 0}, {420, 96}, 76);
  ui.scoreGoalAmountText->node().AddComponent<framework::BestFitBitmapFontText>().maxResizeSize = 76;
  ui.scoreGoalHeadline = &scoreGoal;

  engine::Node& goals = engine::CreateUINode(top, "Goals", {440, 150});
  goals.rect().anchoredPosition = {0, 0};
  goals.AddComponent<engine::HorizontalLayoutGroup>().spacing = 10;
  ui.goalUi = &goals.AddComponent<GoalUi>();

  engine::Node& barSlot = engine::CreateUINode(top, "BarSlot", {900, 48});
  barSlot.rect().anchoredPosition = {0, -125};
  ui.progressBar = &ProgressBar::Create(barSlot, {900, 48});

  // The booster bar along the foot of the screen (a column right of the board in
  // landscape), the settings button at its left and the pass-level button at its right.
  engine::Node& bar = engine::CreateUINode(hudRoot, "BoosterBar", landscape ? engine::Vec2{200, 760} : engine::Vec2{1040, 200});
  if (landscape) {
    bar.rect().anchorMin = bar.rect().anchorMax = {1, 0.5f};
    bar.rect().pivot = {1, 0.5f};
    bar.rect().anchoredPosition = {-24, 0};
  } else {
    bar.rect().anchorMin = bar.rect().anchorMax = {0.5f, 0};
    bar.rect().pivot = {0.5f, 0};
    bar.rect().anchoredPosition = {0, 40};
  }
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    BuyBoosterButton& button = BuyBoosterButton::Create(bar, static_cast<BoosterType>(b), {kBoosterSize, kBoosterSize});
    const float offset = (static_cast<float>(b) - 1.5f) * (kBoosterSize + 20);
    button.node().rect().anchoredPosition = landscape ? engine::Vec2{0, -offset} : engine::Vec2{offset, 0};
    ui.boosterButtons[static_cast<std::size_t>(b)] = &button;
  }

  engine::Node& settings = RoundButton(hudRoot, "SettingsButton", "UI/Icon_Settings", 130);
  engine::Node& pass = RoundButton(hudRoot, "PassLevelButton", "UI/Icon_Play", 130);
  HudText(pass, "Label", {0, -92}, {240, 50}, 36, data::LTLocalization::GetText(key::kHudPassLevel)).color =
      engine::Color::White();
  for (engine::Node* n : {&settings, &pass}) n->rect().anchorMin = n->rect().anchorMax = {n == &settings ? 0.0f : 1.0f, 0};
  settings.rect().anchoredPosition = {85, 140};
  pass.rect().anchoredPosition = {-85, 160};
  if (landscape) {
    settings.rect().anchorMin = settings.rect().anchorMax = {0, 0};
    settings.rect().anchoredPosition = {110, 110};
    pass.rect().anchorMin = pass.rect().anchorMax = {1, 1};
    pass.rect().anchoredPosition = {-110, -110};
  }
  ui.settingsButton = &settings;
  ui.passLevelButton = &pass;
  pass.SetActive(false);

  // The overlay over the top panel while a booster is armed; it takes touches only when
  // fully shown.
  engine::Node& overlayNode = engine::CreateUINode(top, "BoosterOverlay");
  overlayNode.StretchToParent();
  auto& overlay = overlayNode.AddComponent<engine::Image>();
  overlay.sprite = "";  // a plain panel: the HUD's labels do not show through the hint
  overlay.color = {0.1f, 0.05f, 0.2f, 0};
  overlay.raycastTarget = false;
  engine::Node& hint = engine::CreateUINode(overlayNode, "Text", {kTopBarSize.x - 80, 200});
  auto& hintText = hint.AddComponent<engine::Text>();
  hintText.text = data::LTLocalization::GetText(key::kHudBoosterHint);
  hintText.fontSize = 56;
  hintText.bestFit = true;
  hintText.color = {1, 1, 1, 0};
  ui.boosterOverlay = &overlay;
  ui.boosterOverlayText = &hintText;

  ui.goalHeadline->SetActive(false);
  ui.scoreGoalHeadline->SetActive(false);
  return ui;
}

void GameUi::SetFitted(engine::Text& text, const std::string& value) {
  if (auto* fit = text.node().GetComponent<framework::BestFitBitmapFontText>()) fit->SetText(value);
  else text.text = value;
}

void GameUi::SetOverlayAlpha(float a) {
  // Nearly opaque: the hint reads over the HUD, not over its labels showing through.
  if (boosterOverlay) boosterOverlay->color.a = a * 0.97f;
  if (boosterOverlayText) boosterOverlayText->color.a = a;
}

void GameUi::ClearGoals() {
  if (goalUi) goalUi->Clear();
}

void GameUi::SetGoals(const std::vector<std::shared_ptr<const Goal>>& goals) {
  if (!goalUi) return;
  goalUi->Clear();
  std::vector<std::shared_ptr<const Goal>> collect;
  const ReachScoreGoal* scoreGoal = nullptr;
  for (const auto& g : goals) {
    if (dynamic_cast<const CollectBlockGoal*>(g.get()) || dynamic_cast<const CollectBlockerGoal*>(g.get()))
      collect.push_back(g);
    else if (auto* s = dynamic_cast<const ReachScoreGoal*>(g.get()); s && !scoreGoal)
      scoreGoal = s;
  }
  // The counters share the row's width, up to 170 units each.
  engine::Node& row = goalUi->node();
  const float spacing = 10;
  const float n = static_cast<float>(std::max<std::size_t>(collect.size(), 1));
  const float width = std::min(170.0f, (row.RectSize().x - spacing * (n - 1)) / n);
  for (const auto& g : collect) {
    GoalUiElement& e = GoalUiElement::Create(row, width);
    e.Fill(g);
    goalUi->elements.push_back(&e);
  }
  if (scoreGoal) {
    if (goalHeadline) goalHeadline->SetActive(false);
    if (scoreGoalHeadline) scoreGoalHeadline->SetActive(true);
    if (scoreGoalAmountText) SetFitted(*scoreGoalAmountText, std::to_string(scoreGoal->score));
    LayOutScoreGoal(!collect.empty());
  } else {
    if (scoreGoalHeadline) scoreGoalHeadline->SetActive(false);
    if (goalHeadline) goalHeadline->SetActive(true);
  }
}

void GameUi::LayOutScoreGoal(bool withCounters) {
  if (!scoreGoalHeadline || !scoreGoalTitleText || !scoreGoalAmountText) return;
  engine::Node& title = scoreGoalTitleText->node();
  engine::Node& amount = scoreGoalAmountText->node();
  if (withCounters) {
    // "Target score  1200" on the headline's line.
    scoreGoalHeadline->rect().anchoredPosition = {0, 95};
    title.rect().sizeDelta = {300, 56};
    title.rect().anchoredPosition = {-65, 0};
    scoreGoalTitleText->fontSize = 34;
    scoreGoalTitleText->alignment = 5;
    amount.rect().sizeDelta = {150, 56};
    amount.rect().anchoredPosition = {160, 0};
    scoreGoalAmountText->fontSize = 44;
    scoreGoalAmountText->alignment = 3;
  } else {
    scoreGoalHeadline->rect().anchoredPosition = {0, 20};
    title.rect().sizeDelta = {440, 56};
    title.rect().anchoredPosition = {0, 70};
    scoreGoalTitleText->fontSize = 40;
    scoreGoalTitleText->alignment = 4;
    amount.rect().sizeDelta = {420, 96};
    amount.rect().anchoredPosition = {0, -5};
    scoreGoalAmountText->fontSize = 76;
    scoreGoalAmountText->alignment = 4;
  }
}

void GameUi::SetPassLevelBtnActive(int loseLevelCount) {
  if (passLevelButton) passLevelButton->SetActive(loseLevelCount >= 3);
}

void GameUi::ShowPassLevelBtn() {
  if (passLevelButton) passLevelButton->SetActive(true);
}

void GameUi::SetLevelNumber(int level) {
  if (levelText) levelText->text = data::LTLocalization::GetText(key::kLevel, {std::to_string(level)});
}

}  // namespace jollop::board
