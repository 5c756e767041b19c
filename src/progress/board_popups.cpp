/*
 * Registers the popup templates of the board scene with the host's resources. The level goals
 * popup is laid out here, while the end-of-level and leave-level popups come from their own
 * registration functions, called after it.
 */
#include "progress/board_popups.h"

#include "data/lt_localization.h"
#include "engine/animation.h"
#include "engine/host.h"
#include "engine/ui.h"
#include "platform/platform.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/end_level/end_level_layouts.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/level_goals_popup.h"
#include "progress/lives_system.h"
#include "progress/screens/screen_parts.h"
#include "progress/settings/settings_popup.h"
#include "progress/ui_kit.h"

namespace jollop::progress {
namespace {

namespace key = data::text_key;

// Fixes the colour to the panel ink; without a text argument the node starts blank.
engine::Text& AddText(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size, float fontSize,
                      const std::string& text = "") {
  return ui::Text(parent, name, pos, size, fontSize, text, ui::kPanelInk);
}

}  // namespace

void RegisterBoardPopups(engine::Resources& res) {
  // This one name stands for the whole set: when it is present, the two registration calls at the
  // end are skipped as well.
  if (res.HasPrefab("Popups/LevelGoalsPopup")) return;

  res.RegisterPrefab("Popups/LevelGoalsPopup", [](engine::Node& root) {
    root.StretchToParent();
    root.AddComponent<engine::Animator>();
    engine::Node& panel = engine::CreateUINode(root, "Panel", {900, 620});
    panel.AddComponent<engine::Image>().sprite = "UI/Panel";
    auto& popup = root.AddComponent<LevelGoalsPopup>();
    popup.panel = &panel;
    // The popup keeps the node of each text here, not the text component, hence the node() call.
    popup.headline = &AddText(panel, "Headline", {0, 200}, {800, 120}, 80, data::LTLocalization::GetText(key::kGoalsTitle)).node();
    // Takes the same place as the headline and starts without text.
    popup.scoreTarget = &AddText(panel, "ScoreTarget", {0, 200}, {800, 120}, 64);
    engine::Node& group = engine::CreateUINode(panel, "GoalGroup", {820, 220});
    group.rect().anchoredPosition = {0, -40};
    group.AddComponent<engine::HorizontalLayoutGroup>().spacing = 30;
    popup.goalGroup = &group;
  });

  RegisterEndLevelPopups(res);

  // "Leave level?": OK spends a life and goes to the level map; cancel (and the back key)
  // closes the question and play goes on.
  RegisterExitGamePopup(res);
}

}  // namespace jollop::progress
