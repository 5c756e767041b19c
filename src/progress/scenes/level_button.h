#pragma once
// A button of the level map: its number, its state (current with a shine, played with its
// stars, locked), and the dollar icon of a level that still pays its cash reward (shown only
// with the cash switch on). On the map it is a list item: it shows the level of the entry
// the scroll view gives it.
#include <string>

#include "engine/core/routine.h"
#include "engine/core/component.h"
#include "engine/ui.h"
#include "framework/scroll/loop_scroll_view.h"

namespace jollop::progress {

class LevelButton : public engine::CloneableComponent<LevelButton, framework::LoopScrollViewItem> {
 public:
  enum class State { Current, Played, Locked };
  static constexpr float kMarkerY = 165, kMarkerBob = 18, kUnlockDelaySeconds = 0.6f;

  int numLevel = 1;
  std::string currentSprite = "UI/LevelCurrent";
  std::string playedSprite = "UI/LevelPlayed";
  std::string lockedSprite = "UI/LevelLocked";
  engine::Image* buttonImage = nullptr;
  engine::Text* numLevelText = nullptr;
  engine::Node* shineAnimation = nullptr;
  engine::Node* dollarImage = nullptr;
  engine::Node* marker = nullptr;  // "you are here": over the current level, bobbing
  engine::Image* stars[3] = {nullptr, nullptr, nullptr};
  // Levels in the list: entry i shows level levelCount - i (level 1 at the bottom).
  int levelCount = 0;

  State state() const { return state_; }
  // Re-reads the unlock, the stars and the dollar reward and shows them.
  void Refresh();
  // The map's press rules: locked ignores; no lives opens the buy-lives popup; a level with
  // a file opens the start popup, one without the alert.
  void OnPressed();

  void UpdateItem(int index) override;

 protected:
  void OnCreate() override;
  void OnStart() override { Refresh(); }

 private:
  // The level just unlocked by a win opens on screen: the padlock first, then a pop.
  engine::Routine Unlock();
  State state_ = State::Locked;
  int unlocking_ = 0;  // the level whose unlock is on screen now (0: none)
};

// Numbers the level buttons under its object 1, 2, 3 ... in child order when it is created.
class LevelButtonMgr : public engine::Component {
 protected:
  void OnCreate() override;
};

// A level button's layout: "Button" (image, press, "Number"), "Shine", "Star1".."Star3",
// "Dollar", and the component, which finds those parts when it is created.
void BuildLevelButton(engine::Node& root);

}  // namespace jollop::progress
