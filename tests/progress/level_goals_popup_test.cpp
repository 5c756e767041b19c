/*
 * Opens the goals popup on a bare headless canvas for three goal lists and checks what it shows
 * and how long it stays. Each case builds its own host and registers the popup prefabs before
 * opening one. The open callback hands over the goals and keeps the pointer that the later checks
 * read.
 */
#include "progress/popups/level_goals_popup.h"

#include <gtest/gtest.h>

#include "engine/headless_host.h"
#include "engine/core/resources.h"
#include "screens/base_scene.h"
#include "progress/popups/board_popups.h"

namespace jollop::progress {
namespace {

std::shared_ptr<const board::Goal> Collect(board::BlockType t, int n) {
  auto g = std::make_shared<board::CollectBlockGoal>();
  g->blockType = t;
  g->amount = n;
  return g;
}
std::shared_ptr<const board::Goal> Score(int s) {
  auto g = std::make_shared<board::ReachScoreGoal>();
  g->score = s;
  return g;
}

// One score goal is enough to hide the headline, even beside a collect goal: Score(500) with three
// Balls gives one widget and no headline.
TEST(LevelGoalsPopup, ShowsCollectGoalsHidesHeadlineForScoreGoalsAndClosesAfter2_4s) {
  struct Case { std::vector<std::shared_ptr<const board::Goal>> goals; int widgets; bool headline; };
  const Case cases[] = {
      {{Collect(board::BlockType::Block1, 20), Collect(board::BlockType::Block3, 10)}, 2, true},
      {{Score(1000)}, 0, false},
      {{Score(500), Collect(board::BlockType::Ball, 3)}, 1, false},
  };
  for (const Case& c : cases) {
    engine::HeadlessHost h;
    RegisterBoardPopups(h.host().resources());
    engine::Node& canvas = h.host().CreateNode("Canvas");
    canvas.AddComponent<engine::Canvas>();
    auto& scene = h.host().CreateNode("Scene").AddComponent<BaseScene>();
    scene.overlay = &canvas;
    LevelGoalsPopup* popup = nullptr;
    scene.OpenPopup<LevelGoalsPopup>("Popups/LevelGoalsPopup", [&](LevelGoalsPopup& p) {
      p.SetGoals(c.goals);
      popup = &p;
    });
    h.StepFrames(2);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->goalWidgetCount(), c.widgets);
    EXPECT_EQ(static_cast<int>(popup->goalGroup->childCount()), c.widgets);
    EXPECT_EQ(popup->headline->activeSelf(), c.headline);
    // The two frames plus 2.35 s stop just short of the 2.4 s limit, and the next 0.1 s steps past
    // it.
    h.StepSeconds(2.35);
    EXPECT_TRUE(scene.HasPopup());
    h.StepSeconds(0.1);
    EXPECT_FALSE(scene.HasPopup());
  }
}

}  // namespace
}  // namespace jollop::progress
