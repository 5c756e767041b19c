#include "progress/popups/level_goals_popup.h"

#include "board/rules/board_controls.h"
#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "data/localisation/lt_localization.h"
#include "engine/ui.h"

namespace jollop::progress {

engine::Node& CreateGoalWidget(engine::Node& parent, const board::Goal& goal) {
  engine::Node& w = engine::CreateUINode(parent, "Goal", {180, 200});
  engine::Node& icon = engine::CreateUINode(w, "Icon", {130, 130});
  icon.rect().anchoredPosition = {0, 30};
  auto& img = icon.AddComponent<engine::Image>();
  img.raycastTarget = false;
  engine::Node& count = engine::CreateUINode(w, "Count", {180, 60});
  count.rect().anchoredPosition = {0, -70};
  auto& text = count.AddComponent<engine::Text>();
  text.fontSize = 48;
  text.color = {0.36f, 0.2f, 0.52f, 1};
  if (auto* b = dynamic_cast<const board::CollectBlockGoal*>(&goal)) {
    img.sprite = "Game/" + std::string(board::NameOf(b->blockType));
    text.text = std::to_string(b->amount);
  } else if (auto* c = dynamic_cast<const board::CollectBlockerGoal*>(&goal)) {
    img.sprite = "Game/" + std::string(board::NameOf(c->blockerType));
    text.text = std::to_string(c->amount);
  }
  return w;
}

void LevelGoalsPopup::SetGoals(const std::vector<std::shared_ptr<const board::Goal>>& goals) {
  bool reachScore = false;
  for (const auto& g : goals) {
    if (auto* score = dynamic_cast<const board::ReachScoreGoal*>(g.get())) {
      reachScore = true;
      if (scoreTarget)
        scoreTarget->text = data::LTLocalization::GetText(data::text_key::kGoalReachScore, {std::to_string(score->score)});
      continue;
    }
    if (goalGroup) CreateGoalWidget(*goalGroup, *g);
  }
  if (reachScore && headline) headline->SetActive(false);
  // A level with only a score to reach gets a compact panel with the target in its middle.
  if (reachScore && goalGroup && goalGroup->childCount() == 0 && panel) {
    panel->rect().sizeDelta = {panel->rect().sizeDelta.x, kCompactHeight};
    if (scoreTarget) scoreTarget->node().rect().anchoredPosition = {0, -20};
  }
}

void LevelGoalsPopup::OnCreate() {
  Popup::OnCreate();
  // Play starts however the popup closes: by itself after 2.4 s or early through the back
  // key. Otherwise a player who dismisses it finds a board that never starts.
  onClose.AddListener([this] {
    if (board) board->StartPlay();
  });
}

void LevelGoalsPopup::OnStart() {
  Popup::OnStart();
  StartRoutine(CloseLater());
}

engine::Routine LevelGoalsPopup::CloseLater() {
  co_await engine::Wait(kShowSeconds);
  Close();
}

}  // namespace jollop::progress
