/*
 * Presents a level before it is played and starts it. The opener calls LoadLevelData, which reads
 * the level's resource and fills in the title, earned stars and goals; Play then records that
 * level as the selected one and changes to the board scene. The template puts the popup and its
 * scene transition on the same root node, where Play looks for the transition.
 */
#include "progress/popups/start_game_popup.h"

#include "board/level/level_format.h"
#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "engine/core/resources.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/popups/level_goals_popup.h"
#include "progress/models/level_progress.h"
#include "screens/scene_transition.h"
#include "progress/scenes/screen_parts.h"
#include "screens/ui_kit.h"

namespace jollop::progress {

// A missing or malformed level is logged and returns false before any widget is changed. Goal
// widgets are appended to the group, so a second successful call on the same popup would add
// another set.
bool StartGamePopup::LoadLevelData(int levelNum) {
  levelNum_ = levelNum;
  const std::string path = "Levels/" + std::to_string(levelNum);
  board::Level level;
  try {
    const auto text = host().resources().LoadText(path);
    // Thrown so that a missing resource takes the same path as a parse error.
    if (!text) throw board::LevelFormatError(path, "no such resource");
    level = board::ParseLevel(*text, path);
  } catch (const std::exception& e) {
    platform::LogError(std::string("level start popup: ") + e.what());
    return false;
  }
  if (title) title->text = data::LTLocalization::GetText(data::text_key::kLevel, {std::to_string(levelNum)});
  const int earned = platform::Prefs().GetInt(LevelProgress::StarsKey(levelNum), 0);
  // The range check keeps the loop inside the three star slots. With 2 earned, the first two are
  // filled and the third keeps its empty sprite; a stored value outside 1 to 3 fills none.
  if (earned >= 1 && earned <= 3)
    for (int i = 0; i < earned; ++i)
      if (stars[i]) stars[i]->sprite = enabledStar;
  for (const auto& goal : level.goals) {
    // A score goal becomes a line of text and gets no icon widget; if a level had several, the
    // last would be the one shown.
    if (auto* score = dynamic_cast<const board::ReachScoreGoal*>(goal.get())) {
      if (scoreGoalText)
        scoreGoalText->text = data::LTLocalization::GetText(data::text_key::kGoalReachScore, {std::to_string(score->score)});
      continue;
    }
    if (goalGroup) CreateGoalWidget(*goalGroup, *goal);
  }
  return true;
}

void StartGamePopup::Play() {
  // The selection is stored before the transition starts, so it is in place when the next scene
  // loads. The number comes from LoadLevelData, which must have run first.
  if (auto* m = PuzzleMatchManager::instance) m->set_lastSelectedLevel(levelNum_);
  else LevelProgress::SetLastSelectedLevel(levelNum_);
  if (auto* t = node().GetComponent<SceneTransition>()) t->PerformTransition();
}

void RegisterStartGamePopup(engine::Resources& res) {
  res.RegisterPrefab("Popups/StartGamePopup", [](engine::Node& root) {
    const engine::Vec2 size{920, 1160};
    engine::Node& panel = ui::PopupFrame(root, size, "");
    auto& popup = root.AddComponent<StartGamePopup>();
    popup.title = root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>();
    for (int i = 0; i < 3; ++i) {
      // The stars stand at x = -210, 0 and 210, with the middle one 30 higher than its neighbours.
      engine::Node& star = ui::Image(panel, "Star" + std::to_string(i + 1), "UI/StarEmpty", {180, 180},
                                     {static_cast<float>(i - 1) * 210, i == 1 ? 300.0f : 270.0f});
      popup.stars[i] = star.GetComponent<engine::Image>();
    }
    engine::Node& goals = ui::Image(panel, "GoalsArea", "UI/PanelInner", {760, 420}, {0, -20});
    LocalText(goals, "Headline", data::text_key::kGoalsTitle, {0, 150}, {700, 80}, 54, ui::kPanelInk);
    engine::Node& group = engine::CreateUINode(goals, "GoalGroup", {700, 220});
    group.rect().anchoredPosition = {0, -40};
    group.AddComponent<engine::HorizontalLayoutGroup>().spacing = 30;
    popup.goalGroup = &group;
    popup.scoreGoalText = &ui::Text(goals, "ScoreGoal", {0, -40}, {700, 100}, 60, "");
    AnimatedButton& play = ui::Button(panel, "PlayButton", "", {0, -400}, {460, 170});
    LocaliseLabel(play, data::text_key::kPlay);
    // This has to be on the popup's own node, because Play searches there and does nothing further
    // if it finds no transition.
    auto& toBoard = root.AddComponent<SceneTransition>();
    toBoard.scene = "GameScene";
    play.onClick.AddListener([&popup] { popup.Play(); });
    ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.Close(); });
  });
}

}  // namespace jollop::progress
