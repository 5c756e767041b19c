#pragma once
// The daily sign-in popup: seven day slots with their coins, the claimed ones covered, the
// day due today pulsing and pressable. A claim pays through the coin popup, which offers to
// double the coins for a rewarded video.
#include <optional>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/tween.h"
#include "engine/ui.h"
#include "screens/popup.h"
#include "progress/signin/daily_sign_in.h"

namespace jollop::engine { class Resources; }

namespace jollop::progress {

class MySignInPopup : public Popup {
 public:
  static constexpr int kDaySlots = 7;
  static constexpr const char* kCoinPopupPath = "Popups/CoinPopup";

  // One entry per day slot, in day order.
  std::vector<engine::Animator*> animators;
  std::vector<AnimatedButton*> buttons;
  std::vector<engine::Text*> coinTexts;
  std::vector<engine::Node*> masks;  // the claimed-day covers

  // Day button `days` (1-based).
  void OnDayBtnClick(int days);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void Cover(int slot);
  std::optional<DailySignIn> signIn_;
  engine::TweenPtr pulse_;
};

void RegisterSignInPopup(engine::Resources& resources);

}  // namespace jollop::progress
