#pragma once
// The burst of coins (or dollars) that flies from the middle of the screen into a currency
// bar's icon. The flight runs on a persistent object, so it outlives the popup that started
// it; a new burst shares the list of sprites in flight with one still running.
#include <random>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/node_handle.h"
#include "engine/core/routine.h"

namespace jollop::progress {

class FlyCoinController {
 public:
  static FlyCoinController& Instance();
  // A fresh process's state (every new host does this).
  static void Reset();

  engine::Node* targetTransform = nullptr;
  std::vector<engine::NodeHandle> coinList;
  engine::NodeHandle maskObj;
  float waitTime = 0;
  float flyTime = 0;

  // `basePosition` and `coinStartRadius` are in world units of the board camera (the middle
  // of the screen when there is no camera); the sprites are UI copies of `coinTemplate` on
  // the target's canvas.
  void FlyCoin(engine::Node& coinTemplate, engine::Vec2 basePosition, engine::Node& target, int count, float coinStartRadius,
               float waitTime, float flyTime, bool haveMask, float maskColorAlpha);
  bool flying() const { return !coinList.empty(); }

 private:
  engine::Routine Flight(engine::NodeHandle target, float wait, float fly);
  std::minstd_rand random_{12345};
};

}  // namespace jollop::progress
