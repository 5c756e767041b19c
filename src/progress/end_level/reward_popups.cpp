#include "progress/end_level/reward_popups.h"

#include <fmt/format.h>

#include "board/rules/board_controls.h"
#include "data/tables/game_data.h"
#include "data/saves/stage_data.h"
#include "platform/log.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "progress/shop/currency_bars.h"
#include "server/earnings_queue.h"
#include "services/ads/button_ads.h"

namespace jollop::progress {
namespace {

// The video button's press takes the once-only choice.
void BindAds(services::ButtonAds* ads, RewardChoice& choice, std::function<void()> finished) {
  if (!ads) return;
  ads->Init(std::move(finished));
  BindChoice(ads, choice);
}

}  // namespace

// --- DollarPopup ---

void DollarPopup::OnStart() {
  Popup::OnStart();
  BindAds(adsButton, choice_, [this] { OnAdsFinished(); });
}

void DollarPopup::SetDollarCount(float dollars) {
  addDollar = dollars;
  if (dollarText) dollarText->text = fmt::format("{:.2f}", dollars);
}

void DollarPopup::OnDeclineButtonPressed() {
  if (!choice_.TakeDecline()) return;
  DisableAdsButton(adsButton);
  if (board) board->ShowWinPopup();
  Close();
}

void DollarPopup::OnAdsFinished() {
  if (!board) return;  // the reward belongs to a level
  const int level = board->PlayedLevel().id;
  const std::string id = std::to_string(level);
  auto& stages = data::GameData::Instance().stageDataDictionary;
  data::StageData* stage = nullptr;
  if (auto it = stages.find(id); it != stages.end() && it->second) stage = it->second.get();
  else platform::LogWarning("dollar reward: no stage record for level " + id);
  // The payment carries the level's offer id, saved with the new balance; the level's paid
  // mark follows. A game that ends between the two finds the payment on record at the next
  // start, which sets the mark then: the reward is paid once, never twice or not at all.
  const std::string offer = stage ? stage->DollarOfferId() : std::string();
  // The server credits it as this level's dollar reward, once.
  server::EarningsQueue::Instance().Expect("dollar", level);
  BuyDollarsBar* bar = BuyDollarsBar::instance;
  if (bar) {
    bar->FlyDollar(addDollar, offer);
  } else {
    platform::LogWarning("dollar reward: no dollar bar on this screen; credited directly");
    if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->dollarsSystem.BuyDollarsOnce(addDollar, offer);
  }
  if (stage) stage->SetDollarFinish(1);
  if (!bar) board->ShowWinPopup();
  Close();
}

// --- CoinPopup ---

void CoinPopup::OnStart() {
  Popup::OnStart();
  BindAds(adsButton, choice_, [this] { OnAdsFinished(); });
}

void CoinPopup::SetCoinCount(int coins) {
  addCoin = coins;
  if (coinText) coinText->text = fmt::format("{:.2f}", static_cast<double>(coins));
}

namespace {
// Credits `coins` now and shows them with `prepaid` coins credited earlier in one burst.
// With the day's coins stored already, what is credited now is what the video added.
void PayCoins(int coins, int prepaid) {
  if (coins > 0) server::EarningsQueue::Instance().Expect(prepaid > 0 ? "video" : "signin");
  if (BuyCoinsBar* bar = BuyCoinsBar::instance) {
    bar->AddCoins(coins, {}, prepaid);
  } else if (PuzzleMatchManager* m = PuzzleMatchManager::instance) {
    if (coins == 0) return;
    platform::LogWarning("coin reward: no coin bar on this screen; credited directly");
    m->coinsSystem.BuyCoins(coins);
  }
}
}  // namespace

void CoinPopup::Prepay() {
  if (prepaid || addCoin <= 0) return;
  prepaid = true;
  server::EarningsQueue::Instance().Expect("signin");
  if (BuyCoinsBar* bar = BuyCoinsBar::instance) bar->Prepay(addCoin);
  else if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->coinsSystem.BuyCoins(addCoin);
}

void CoinPopup::OnDeclineButtonPressed() {
  if (!choice_.TakeDecline()) return;
  DisableAdsButton(adsButton);
  if (prepaid) PayCoins(0, addCoin);
  else PayCoins(addCoin, 0);
  Close();
}

void CoinPopup::OnAdsFinished() {
  // The video doubles the amount: with the plain amount already stored, only the extra.
  if (prepaid) PayCoins(addCoin, addCoin);
  else PayCoins(2 * addCoin, 0);
  Close();
}

// --- PassLevelPopup ---

void PassLevelPopup::OnStart() {
  Popup::OnStart();
  if (adsButton) adsButton->Init([this] { OnAdsFinished(); });
}

void PassLevelPopup::OnAdsFinished() {
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->set_loseLevelCount(0);
  else LevelProgress::SetLoseLevelCount(0);
  if (board) board->PassLevel();
  Close();
}

}  // namespace jollop::progress
