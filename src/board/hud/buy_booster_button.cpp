/*
 * Builds a booster button with its picture and two badges in the same corner, one for the number
 * owned and one for the plus sign. Create leaves both badges as they are made, so UpdateAmount has
 * to be called to show just one of them.
 */
#include "board/hud/buy_booster_button.h"

#include <string>

#include "engine/anim/animation.h"
#include "screens/popup.h"

namespace jollop::board {

BuyBoosterButton& BuyBoosterButton::Create(engine::Node& parent, BoosterType type, engine::Vec2 size) {
  engine::Node& n = engine::CreateUINode(parent, "Booster" + std::to_string(static_cast<int>(type)), size);
  n.AddComponent<engine::Image>().sprite = "UI/PanelInner";
  n.AddComponent<engine::Animator>();
  engine::Node& icon = engine::CreateUINode(n, "Icon", {size.x * 0.72f, size.y * 0.72f});
  auto& iconImage = icon.AddComponent<engine::Image>();
  iconImage.sprite = "Game/" + std::string(NameOf(type));
  // Presses pass through the picture to the button's own image.
  iconImage.raycastTarget = false;
  iconImage.preserveAspect = true;

  const float badge = size.x * 0.38f;
  auto corner = [&](const char* name) -> engine::Node& {
    engine::Node& g = engine::CreateUINode(n, name, {badge, badge});
    g.rect().anchorMin = g.rect().anchorMax = {1, 1};
    // Pulls the badge inwards from the corner: for a button 170 wide the badge is 64.6 and the
    // shift about 19.4.
    g.rect().anchoredPosition = {-badge * 0.3f, -badge * 0.3f};
    return g;
  };
  engine::Node& amount = corner("AmountGroup");
  auto& amountBack = amount.AddComponent<engine::Image>();
  amountBack.sprite = "UI/Button_Orange";
  amountBack.raycastTarget = false;
  engine::Node& amountLabel = engine::CreateUINode(amount, "Amount", {badge, badge});
  auto& text = amountLabel.AddComponent<engine::Text>();
  text.fontSize = badge * 0.6f;
  text.color = engine::Color::White();

  engine::Node& more = corner("MoreGroup");
  auto& moreImage = more.AddComponent<engine::Image>();
  moreImage.sprite = "UI/Plus";
  moreImage.raycastTarget = false;

  auto& b = n.AddComponent<BuyBoosterButton>();
  b.boosterType = type;
  b.amountGroup = &amount;
  b.moreGroup = &more;
  b.amountText = &text;
  b.button = &n.AddComponent<progress::AnimatedButton>();
  return b;
}

void BuyBoosterButton::UpdateAmount(int amount) {
  // Only exactly 0 counts as none; a negative amount would be shown as a number.
  const bool some = amount != 0;
  if (amountGroup) amountGroup->SetActive(some);
  if (moreGroup) moreGroup->SetActive(!some);
  // At 0 the old number stays in the text, hidden with its group.
  if (some && amountText) amountText->text = std::to_string(amount);
}

}  // namespace jollop::board
