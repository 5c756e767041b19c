#pragma once
// The level map: the 200 levels on a winding path in a vertical list (level 1 at the
// bottom), scrolled to the level last chosen, with the lives counter, the coin balance, the
// daily sign-in button and the way back home.
#include "engine/core/scene.h"
#include "engine/ui.h"
#include "framework/scroll/loop_scroll_view.h"
#include "screens/base_scene.h"

namespace jollop::progress {

class LevelScene : public BaseScene {
 public:
  static constexpr int kLevelCount = 200;

  engine::ScrollRect* scrollRect = nullptr;
  framework::LoopScrollView* map = nullptr;
  engine::Node* signInButton = nullptr;

  // The map entry of a level (level 1 is the last entry).
  static int EntryOf(int level) { return kLevelCount - level; }
  void OpenSignIn();
  void GoHome();

 protected:
  void OnStart() override;

 private:
  engine::Routine EnableScrollLater();
};

// The level map's layout and controller ("LevelScene").
void BuildLevelScene(engine::Scene& scene);

}  // namespace jollop::progress
