#include "progress/end_level/reward_popups.h"

#include <fmt/format.h>

#include "board/scene/game_scene.h"
#include "data/tables/game_data.h"
#include "data/saves/stage_data.h"
#include "platform/log.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "progress/shop/currency_bars.h"
#include "services/ads/button_ads.h"

namespace jollop::progress {
namespace {

// The video button's press takes the once-only choice.
void BindAds(services::ButtonAds* ads, RewardChoice& choice, std::function<void()> finished) {
  if (!ads) return;
  ads->Init(std::move(finished));
  if (auto* b = ads->node().GetComponent<engine::Button>()) b->onClick.AddListener([&choice] { choice.isButtonClick = true; });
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
  if (board::GameScene* board = LevelController(parentScene)) board->flow().OpenWinPopup();
  Close();
}

void DollarPopup::OnAdsFinished() {
  board::GameScene* board = LevelController(parentScene);
  if (!board) return;  // the reward belongs to a level
  const std::string id = std::to_string(board->model().level.id);
  auto& stages = data::GameData::Instance().stageDataDictionary;
  if (auto it = stages.find(id); it != stages.end() && it->second) it->second->SetDollarFinish(1);
  else platform::LogWarning("dollar reward: no stage record for level " + id);
  if (BuyDollarsBar* bar = BuyDollarsBar::instance) {
    bar->FlyDollar(addDollar);
  } else {
    // Without a bar the dollars are credited at once and the win popup follows.
    platform::LogWarning("dollar reward: no dollar bar on this screen; credited directly");
    if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->dollarsSystem.BuyDollars(addDollar);
    board->flow().OpenWinPopup();
  }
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
void PayCoins(int coins) {
  if (BuyCoinsBar* bar = BuyCoinsBar::instance) {
    bar->AddCoins(coins);
  } else if (PuzzleMatchManager* m = PuzzleMatchManager::instance) {
    platform::LogWarning("coin reward: no coin bar on this screen; credited directly");
    m->coinsSystem.BuyCoins(coins);
  }
}
}  // namespace

void CoinPopup::OnDeclineButtonPressed() {
  if (!choice_.TakeDecline()) return;
  DisableAdsButton(adsButton);
  PayCoins(addCoin);
  Close();
}

void CoinPopup::OnAdsFinished() {
  PayCoins(2 * addCoin);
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
  if (board::GameScene* board = LevelController(parentScene)) board->flow().OnPassLevelAdsCallback();
  Close();
}

}  // namespace jollop::progress
