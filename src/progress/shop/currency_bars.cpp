/*
 * Shows the coin and dollar balances and pays rewards into them. A reward is stored first and
 * added to unshown_; the text shows the balance minus unshown_, so it holds still until a Burst
 * routine lowers unshown_ one second later. Each bar subscribes to its wallet in OnStart and
 * unsubscribes in OnDestroy, with itself as the key. A coin burst ends by calling a handler, a
 * dollar burst by opening the board's win popup.
 */
#include "progress/shop/currency_bars.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "board/rules/board_controls.h"
#include "data/tables/game_data.h"
#include "data/saves/profile.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "platform/log.h"
#include "screens/base_scene.h"
#include "progress/game/cash_out_switch.h"
#include "progress/game/puzzle_match_manager.h"
#include "screens/popup.h"
#include "progress/shop/fly_coin_controller.h"
#include "screens/ui_kit.h"
#include "progress/models/wallets.h"

namespace jollop::progress {
namespace {

constexpr const char* kPaypalPopup = "Popups/PaypalPopup";

data::Profile* TheProfile() {
  data::GameData& d = data::GameData::Instance();
  return d.profileList.empty() ? nullptr : &d.MainProfile();
}

// The bar's layout: a light badge with the icon ("Icon/Icon"), the amount and a plus button.
engine::Node& BarLayout(engine::Node& parent, const std::string& name, const std::string& icon, AnimatedButton*& plus,
                        engine::Text*& amount) {
  engine::Node& bar = ui::Image(parent, name, "UI/PanelInner", {300, 100});
  // Both Burst routines find their target by the path "Icon/Icon", so these two node names must
  // stay as they are.
  engine::Node& iconSlot = engine::CreateUINode(bar, "Icon", {100, 100});
  iconSlot.rect().anchoredPosition = {-140, 0};
  ui::Image(iconSlot, "Icon", icon, {100, 100});
  amount = &ui::Text(bar, "Amount", {10, 2}, {190, 80}, 50, "0");
  plus = &ui::IconButton(bar, "MoreButton", "UI/Plus", {150, 0}, 80, "Green");
  return bar;
}

// The template of one flying sprite (inactive; the pool copies it).
engine::Node& FlyingSprite(engine::Node& bar, const std::string& sprite) {
  engine::Node& n = ui::Image(bar, "Flying", sprite, {90, 90});
  n.SetActive(false);
  return n;
}

// Runs the credit on the game manager and logs, rather than throws, when there is no manager or
// the credit fails. The caller's paid flag then stays false, so nothing is held back, and the
// burst and what follows it still run.
void Credit(const char* what, const std::function<void(PuzzleMatchManager&)>& credit) {
  PuzzleMatchManager* m = PuzzleMatchManager::instance;
  if (!m) {
    platform::LogError(std::string(what) + " not credited: no game manager");
    return;
  }
  try {
    credit(*m);
  } catch (const std::exception& e) {
    platform::LogError(std::string(what) + " not credited: " + e.what());
  }
}

void OpenPaypal(BaseScene* scene) {
  if (!scene) return;
  if (!scene->host().resources().HasPrefab(kPaypalPopup))
    platform::LogWarning(std::string("the cash-out popup is not built yet: ") + kPaypalPopup);
  scene->OpenPopup<Popup>(kPaypalPopup);
}

}  // namespace

// A comma goes after a digit when the count of digits behind it is a multiple of three, except
// after the last: in 12345 three digits follow the 2, which gives 12,345.
std::string FormatThousands(int value) {
  // Widened before the sign is dropped, because the absolute value of the smallest int does not
  // fit in an int.
  std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out.push_back(digits[static_cast<std::size_t>(i)]);
    if ((n - 1 - i) % 3 == 0 && i != n - 1) out.push_back(',');
  }
  return value < 0 ? "-" + out : out;
}

// --- coins ---

BuyCoinsBar* BuyCoinsBar::instance = nullptr;

BuyCoinsBar& BuyCoinsBar::Create(engine::Node& parent, BaseScene* scene) {
  AnimatedButton* plus = nullptr;
  engine::Text* amount = nullptr;
  engine::Node& bar = BarLayout(parent, "BuyCoinsBar", "UI/Coin", plus, amount);
  auto& b = bar.AddComponent<BuyCoinsBar>();
  b.scene = scene;
  b.numCoinsText = amount;
  b.moreButton = &plus->node();
  b.coinTemplate = &FlyingSprite(bar, "UI/Coin");
  plus->onClick.AddListener([&b] { b.OnMoreButtonPressed(); });
  return b;
}

void BuyCoinsBar::OnCreate() { instance = this; }

void BuyCoinsBar::OnStart() {
  if (data::Profile* p = TheProfile(); p && numCoinsText) numCoinsText->text = FormatThousands(p->Coin());
  // The value passed to the callback is ignored; ShowAmount reads the balance again and subtracts
  // what has not landed.
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance)
    m->coinsSystem.Subscribe(this, [this](int) { ShowAmount(); });
  if (moreButton) moreButton->SetActive(HaveCashOut());
}

void BuyCoinsBar::OnDestroy() {
  // A newer bar may already have taken over instance, and its pointer must survive the end of this
  // one.
  if (instance == this) instance = nullptr;
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->coinsSystem.Unsubscribe(this);
}

void BuyCoinsBar::OnMoreButtonPressed() { OpenPaypal(scene); }

void BuyCoinsBar::ShowAmount() {
  if (data::Profile* p = TheProfile(); p && numCoinsText) numCoinsText->text = FormatThousands(p->Coin() - unshown_);
}

// From a balance of 100, Prepay(20) stores 120 and still shows 100. AddCoins(30, handler, 20) then
// stores 150 with 50 unshown, and its burst lands all 50 together.
void BuyCoinsBar::Prepay(int coinsCount, std::string_view offerId) {
  bool paid = false;
  Credit("coins", [&](PuzzleMatchManager& m) { paid = m.coinsSystem.BuyCoinsOnce(coinsCount, offerId); });
  if (paid) unshown_ += coinsCount;
  // Drawn once more after unshown_ has grown, since a wallet notification during the credit would
  // have shown the new balance too early.
  ShowAmount();
}

void BuyCoinsBar::AddCoins(int coinsCount, std::function<void()> finishHandler, int prepaidShown) {
  if (coinsCount != 0) Prepay(coinsCount);
  StartRoutine(Burst(coinsCount + prepaidShown, std::move(finishHandler)));
}

// Reveals only its own share, so coins belonging to another burst stay held back. Without a
// template or icon nothing flies, but the wait, the new amount and the handler still follow.
engine::Routine BuyCoinsBar::Burst(int landing, std::function<void()> finishHandler) {
  engine::Node* icon = node().Find("Icon/Icon");
  if (coinTemplate && icon)
    FlyCoinController::Instance().FlyCoin(*coinTemplate, {0, 1}, *icon, kBurstCount, kStartRadius, kWaitTime, kFlyTime,
                                          true, kMaskAlpha);
  // The flight waits 0.3 s and its moves last 0.7 to 1.3 s, so the first coin can arrive after 1.0
  // s.
  co_await engine::Wait(1.0);
  // The amount catches up while the last coins may still be in the air; the coins were
  // stored before the burst started.
  unshown_ = std::max(0, unshown_ - landing);
  ShowAmount();
  if (finishHandler) finishHandler();
}

// --- dollars ---

BuyDollarsBar* BuyDollarsBar::instance = nullptr;

BuyDollarsBar& BuyDollarsBar::Create(engine::Node& parent, BaseScene* scene) {
  AnimatedButton* plus = nullptr;
  engine::Text* amount = nullptr;
  engine::Node& bar = BarLayout(parent, "BuyDollarsBar", "UI/Dollar", plus, amount);
  auto& b = bar.AddComponent<BuyDollarsBar>();
  b.scene = scene;
  b.numDollarsText = amount;
  b.moreButton = &plus->node();
  b.dollarTemplate = &FlyingSprite(bar, "UI/Dollar");
  plus->onClick.AddListener([&b] { b.OnMoreButtonPressed(); });
  return b;
}

void BuyDollarsBar::OnCreate() { instance = this; }

void BuyDollarsBar::OnStart() {
  if (data::Profile* p = TheProfile(); p && numDollarsText) numDollarsText->text = DollarsSystem::Format(p->Dollar());
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance)
    m->dollarsSystem.Subscribe(this, [this](float) { ShowAmount(); });
  // The whole bar exists only for players with the cash layer.
  node().SetActive(HaveCashOut());
}

void BuyDollarsBar::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->dollarsSystem.Unsubscribe(this);
}

void BuyDollarsBar::OnMoreButtonPressed() { OpenPaypal(scene); }

void BuyDollarsBar::AddDollars(float dollarCount) { FlyDollar(dollarCount); }

void BuyDollarsBar::ShowAmount() {
  // The floor of 0 keeps a negative amount off the bar if the balance drops below what is held
  // back.
  if (data::Profile* p = TheProfile(); p && numDollarsText)
    numDollarsText->text = DollarsSystem::Format(std::max(0.0f, p->Dollar() - unshown_));
}

void BuyDollarsBar::FlyDollar(float dollarsCount, std::string_view offerId) {
  // Stored before anything is shown: a game that ends during the burst keeps the dollars.
  bool paid = false;
  Credit("dollars", [&](PuzzleMatchManager& m) { paid = m.dollarsSystem.BuyDollarsOnce(dollarsCount, offerId); });
  // Only a credit that went through is held back; otherwise the bar would show less than the
  // player owns until the burst ends.
  if (paid) unshown_ += dollarsCount;
  ShowAmount();
  // The routine runs on the scene controller: the bar itself may be hidden (no cash layer),
  // and a hidden object runs no routines.
  engine::Component* owner = scene ? static_cast<engine::Component*>(scene) : this;
  owner->StartRoutine(Burst(dollarsCount));
}

engine::Routine BuyDollarsBar::Burst(float dollarsCount) {
  engine::Node* icon = node().Find("Icon/Icon");
  // A hidden bar gets no flight, but the wait and the win popup below must still happen, or a
  // level without the cash layer would not reach its win popup from here.
  if (dollarTemplate && icon && node().activeInHierarchy())
    FlyCoinController::Instance().FlyCoin(*dollarTemplate, {0, 1}, *icon, BuyCoinsBar::kBurstCount,
                                          BuyCoinsBar::kStartRadius, BuyCoinsBar::kWaitTime, BuyCoinsBar::kFlyTime, true,
                                          BuyCoinsBar::kMaskAlpha);
  co_await engine::Wait(1.0);
  unshown_ = std::max(0.0f, unshown_ - dollarsCount);
  ShowAmount();
  if (board) board->ShowWinPopup();
}

}  // namespace jollop::progress
