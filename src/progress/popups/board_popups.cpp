/*
 * Registers the popup templates a board scene opens by name, building the level-goals layout here
 * and leaving the end-of-level and exit popups to their own functions. Each template runs later,
 * on the root node of a new popup.
 */
#include "progress/popups/board_popups.h"

#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "engine/ui.h"
#include "platform/platform.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/end_level/end_level_layouts.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/popups/level_goals_popup.h"
#include "progress/models/lives_system.h"
#include "progress/scenes/screen_parts.h"
#include "progress/settings/settings_popup.h"
#include "screens/ui_kit.h"

namespace jollop::progress {
namespace {

namespace key = data::text_key;

engine::Text& AddText(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size, float fontSize,
                      const std::string& text = "") {
  return ui::Text(parent, name, pos, size, fontSize, text, ui::kPanelInk);
}

}  // namespace

void RegisterBoardPopups(engine::Resources& res) {
  // This one template stands for the whole set: when it is present the function returns before the
  // other registrations too, so repeated calls for the same resources change nothing.
  if (res.HasPrefab("Popups/LevelGoalsPopup")) return;

  res.RegisterPrefab("Popups/LevelGoalsPopup", [](engine::Node& root) {
    engine::Node& panel = ui::PopupFrame(root, {900, 680}, "");
    Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), key::kGoalsTitle);
    root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>()->fontSize = 56;
    auto& popup = root.AddComponent<LevelGoalsPopup>();
    popup.panel = &panel;
    // Headline and score target share one position. SetGoals hides the headline when the level has
    // a score to reach, so the two texts are not drawn over each other.
    popup.headline = &LocalText(panel, "Headline", key::kHudGoals, {0, 150}, {700, 90}, 56, ui::kPanelInk).node();
    popup.scoreTarget = &AddText(panel, "ScoreTarget", {0, 150}, {700, 90}, 52);
    engine::Node& group = engine::CreateUINode(panel, "GoalGroup", {700, 220});
    // SetGoals adds one widget per collect goal under this group, and the layout spaces them.
    group.rect().anchoredPosition = {0, -70};
    group.AddComponent<engine::HorizontalLayoutGroup>().spacing = 30;
    popup.goalGroup = &group;
  });

  RegisterEndLevelPopups(res);

  // "Leave level?": OK spends a life and goes to the level map; cancel (and the back key)
  // closes the question and play goes on.
  RegisterExitGamePopup(res);
}

}  // namespace jollop::progress
