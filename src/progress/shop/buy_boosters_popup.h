#pragma once
// The booster shop, opened from the level screen's booster bar when the player owns none of
// a booster: a pack of that booster for coins, or for a rewarded video.
#include <array>
#include <optional>
#include <string>

#include "board/rules/board_types.h"
#include "engine/anim/animation.h"
#include "engine/ui.h"
#include "progress/end_level/popup_parts.h"
#include "screens/popup.h"

namespace jollop::services { class ButtonAds; }

namespace jollop::progress {

class BuyBoostersPopup : public Popup, public OverBoard {
 public:
  std::array<std::string, board::kNumBoosterTypes> boosterSprites{};
  engine::Text* boosterName = nullptr;
  engine::Text* boosterDescription = nullptr;
  engine::Image* boosterImage = nullptr;
  engine::Text* amountText = nullptr;
  engine::Text* costText = nullptr;
  engine::Text* numCoinsText = nullptr;
  engine::ParticleEffect* coinParticles = nullptr;
  engine::Node* buyButtonNode = nullptr;
  engine::Image* buyButtonImage = nullptr;
  std::string disabledButtonSprite = "UI/Button_Grey";
  services::ButtonAds* adsButton = nullptr;
  std::optional<board::BoosterType> booster;  // the booster on offer (none: nothing to buy)

  // Shows the booster, its pack and price; a price above the balance disables the buy button.
  void SetBooster(board::BoosterType type);
  // Buys the pack for coins (re-checked: too few coins only plays "Button").
  void OnBuyButtonPressed();
  // The video was watched to the end: the pack for free.
  void OnAdsFinished();

 protected:
  void OnStart() override;

 private:
  void AddPack();
  void ShowPack(int stock);
  int Cost() const;
  int Amount() const;
};

}  // namespace jollop::progress
