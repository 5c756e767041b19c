#pragma once
// One button of the in-level booster bar: the booster's picture with either the number the
// player owns or, when none is left, a "more" sign that leads to the booster shop.
#include "board/rules/board_types.h"
#include "engine/core/component.h"
#include "engine/ui.h"

namespace jollop::progress { class AnimatedButton; }

namespace jollop::board {

class BuyBoosterButton : public engine::Component {
 public:
  BoosterType boosterType = BoosterType::HorizontalBomb;
  engine::Node* amountGroup = nullptr;
  engine::Node* moreGroup = nullptr;
  engine::Text* amountText = nullptr;
  progress::AnimatedButton* button = nullptr;

  // amount != 0: the amount group with the number; 0: the "more" group.
  void UpdateAmount(int amount);

  // The button node ("Booster" + type number) under `parent`.
  static BuyBoosterButton& Create(engine::Node& parent, BoosterType type, engine::Vec2 size);
};

}  // namespace jollop::board
