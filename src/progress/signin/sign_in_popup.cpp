#include "progress/signin/sign_in_popup.h"

#include "server/earnings_queue.h"

#include <string>

#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "platform/log.h"
#include "screens/base_scene.h"
#include "progress/end_level/reward_popups.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/scenes/screen_parts.h"
#include "progress/shop/currency_bars.h"
#include "screens/ui_kit.h"

namespace jollop::progress {

void MySignInPopup::OnStart() {
  Popup::OnStart();
  signIn_ = DailySignIn::FromHelper(static_cast<int>(buttons.size()));
  for (std::size_t i = 0; i < coinTexts.size(); ++i) {
    const auto coins = DailySignIn::CoinsForDay(static_cast<int>(i));
    if (coinTexts[i]) coinTexts[i]->text = coins ? std::to_string(*coins) : "";
  }
  if (!signIn_) return;  // logged; every day stays closed
  const DailySignIn::State state = signIn_->Open();
  for (int i = 0; i < state.claimedDays; ++i) Cover(i);
  const int slot = state.claimableSlot;
  if (slot < 0 || slot >= static_cast<int>(buttons.size())) return;
  if (buttons[slot]) {
    buttons[slot]->interactable = true;
    if (engine::Node* claim = buttons[slot]->node().Find("Claim")) claim->SetActive(true);
  }
  if (slot < static_cast<int>(animators.size()) && animators[slot]) {
    animators[slot]->Play("Active");
    // The day due today breathes until it is claimed.
    engine::Node& day = animators[slot]->node();
    pulse_ = host().tweens().Scale(day, 1.08f, 0.55f);
    pulse_->SetEase(engine::Ease::InOutSine).SetLoops(-1, /*yoyo=*/true).SetTarget(&day);
  }
}

void MySignInPopup::OnDestroy() {
  if (pulse_) pulse_->Kill();
}

void MySignInPopup::Cover(int slot) {
  if (slot >= 0 && slot < static_cast<int>(masks.size()) && masks[slot]) masks[slot]->SetActive(true);
}

void MySignInPopup::OnDayBtnClick(int days) {
  if (!signIn_) return;
  // The day's coins are the player's from the claim on: stored before it, shown by the coin
  // popup (whose video adds the doubling) however the popup is left.
  bool paid = false;
  const DailySignIn::ClaimResult result = signIn_->ClaimDay(days, [&paid](int coins, const std::string& offer) {
    server::EarningsQueue::Instance().Expect("signin");
    if (BuyCoinsBar* bar = BuyCoinsBar::instance) bar->Prepay(coins, offer);
    else if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->coinsSystem.BuyCoinsOnce(coins, offer);
    else return;
    paid = true;
  });
  if (result.claimed) {
    const int slot = result.day - 1;
    Cover(slot);
    if (pulse_) pulse_->Kill();
    if (slot >= 0 && slot < static_cast<int>(buttons.size()) && buttons[slot]) {
      buttons[slot]->interactable = false;
      if (engine::Node* claim = buttons[slot]->node().Find("Claim")) claim->SetActive(false);
      buttons[slot]->node().set_localScale({1, 1, 1});
    }
    if (result.pays && parentScene) {
      // The coin popup pays the day's coins, or doubles them for a rewarded video. Without a
      // sign-in row for the day it opens without an amount.
      const std::optional<int> coins = result.coins;
      parentScene->OpenPopup<CoinPopup>(kCoinPopupPath, [coins, paid](CoinPopup& popup) {
        if (coins) popup.SetCoinCount(*coins);
        popup.prepaid = paid;
      });
    }
  }
  Close();
}

void RegisterSignInPopup(engine::Resources& res) {
  if (res.HasPrefab("Popups/SignInPopup")) return;
  res.RegisterPrefab("Popups/SignInPopup", [](engine::Node& root) {
    namespace key = data::text_key;
    const engine::Vec2 size{960, 1000};
    engine::Node& panel = ui::PopupFrame(root, size, "");
    Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), key::kSignInTitle);
    auto& popup = root.AddComponent<MySignInPopup>();
    for (int i = 0; i < MySignInPopup::kDaySlots; ++i) {
      // Four days on the first row, three on the second; day 7 is the big one.
      const bool top = i < 4;
      const bool last = i == MySignInPopup::kDaySlots - 1;
      const engine::Vec2 slotSize = last ? engine::Vec2{420, 300} : engine::Vec2{200, 300};
      const float x = top ? static_cast<float>(i) * 215 - 322.5f : static_cast<float>(i - 4) * 215 - 322.5f;
      const engine::Vec2 pos{last ? 215.0f : x, top ? 150.0f : -180.0f};
      engine::Node& day = ui::Image(panel, "Day" + std::to_string(i + 1), "UI/PanelInner", slotSize, pos, true);
      auto& animator = day.AddComponent<engine::Animator>();
      ui::Text(day, "DayText", {0, 110}, {slotSize.x - 20, 60}, 40,
               data::LTLocalization::GetText(key::kSignInDay, {std::to_string(i + 1)}));
      ui::Image(day, "Coin", "UI/Coin", {100, 100}, {0, 28});
      engine::Text& coins = ui::Text(day, "CoinText", {0, -52}, {slotSize.x - 20, 56}, 44);
      // Shown on the day that may be claimed now, inside its card: a press anywhere on it is
      // a press on the day.
      engine::Node& claim =
          ui::Image(day, "Claim", "UI/Button_Green", {last ? 260.0f : 180.0f, 60}, {0, -114}, /*takesTouches=*/true);
      LocalText(claim, "Label", key::kClaim, {0, 2}, {last ? 240.0f : 164.0f, 54}, 32, ui::kCaption);
      claim.SetActive(false);
      engine::Node& mask = ui::Image(day, "Mask", "UI/PanelInner", slotSize);
      mask.GetComponent<engine::Image>()->color = {0.25f, 0.12f, 0.35f, 0.6f};
      // The tick covers the day's coin and leaves its amount readable.
      ui::Image(mask, "Tick", "UI/Tick", {110, 110}, {0, 30});
      mask.SetActive(false);
      auto& button = day.AddComponent<AnimatedButton>();
      button.interactable = false;
      button.onClick.AddListener([&popup, i] { popup.OnDayBtnClick(i + 1); });
      popup.animators.push_back(&animator);
      popup.buttons.push_back(&button);
      popup.coinTexts.push_back(&coins);
      popup.masks.push_back(&mask);
    }
    ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.Close(); });
  });
}

}  // namespace jollop::progress
