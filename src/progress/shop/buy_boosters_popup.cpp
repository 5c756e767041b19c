/*
 * Sells one booster type as a pack, for coins or for a watched video. SetBooster has to run before
 * either purchase, since the chosen type decides the price, the pack size and the stock key. Both
 * ways close the popup, raise the stock under that key and end in ShowPack, which hands the new
 * total to the board.
 */
#include "progress/shop/buy_boosters_popup.h"

#include "board/rules/board_controls.h"
#include "data/tables/game_data.h"
#include "data/localisation/lt_localization.h"
#include "data/saves/profile.h"
#include "platform/platform.h"
#include "progress/models/booster_model.h"
#include "progress/end_level/popup_parts.h"
#include "progress/game/puzzle_match_manager.h"
#include "screens/popup.h"
#include "services/ads/button_ads.h"

namespace jollop::progress {
namespace {

namespace key = data::text_key;

struct BoosterText {
  std::string_view name, description;
};
// Indexed by the number of the booster type, so the entries must stay in the order of
// board::BoosterType.
constexpr BoosterText kTexts[board::kNumBoosterTypes] = {
    {key::kBoosterNameHorizontalBomb, key::kBoosterDescHorizontalBomb},
    {key::kBoosterNameVerticalBomb, key::kBoosterDescVerticalBomb},
    {key::kBoosterNameDynamite, key::kBoosterDescDynamite},
    {key::kBoosterNameColorBomb, key::kBoosterDescColorBomb},
};

int Coins() {
  data::GameData& d = data::GameData::Instance();
  return d.profileList.empty() ? 0 : d.MainProfile().Coin();
}

// The board's own configuration comes first and the game manager's is the fallback; null means
// there is neither, which Cost and Amount turn into 0.
const board::GameConfiguration* Config(const board::BoardControls* board) {
  if (board) return &board->Configuration();
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance) return &m->gameConfig;
  return nullptr;
}

}  // namespace

void BuyBoostersPopup::OnStart() {
  Popup::OnStart();
  if (adsButton) adsButton->Init([this] { OnAdsFinished(); });
  if (numCoinsText) numCoinsText->text = std::to_string(Coins());
}

int BuyBoostersPopup::Cost() const {
  const board::GameConfiguration* c = Config(board);
  return c && booster ? c->ingameBoosterCost[*booster] : 0;
}

int BuyBoostersPopup::Amount() const {
  const board::GameConfiguration* c = Config(board);
  return c && booster ? c->ingameBoosterAmount[*booster] : 0;
}

void BuyBoostersPopup::SetBooster(board::BoosterType boosterType) {
  booster = boosterType;
  const int type = static_cast<int>(boosterType);
  // The number comes from a plain cast, so it is checked before it indexes the sprites and the
  // texts.
  if (type >= 0 && type < board::kNumBoosterTypes) {
    if (boosterImage) boosterImage->sprite = boosterSprites[static_cast<std::size_t>(type)];
    if (boosterName) boosterName->text = data::LTLocalization::GetText(kTexts[type].name);
    if (boosterDescription) boosterDescription->text = data::LTLocalization::GetText(kTexts[type].description);
  }
  if (amountText) amountText->text = "x" + std::to_string(Amount());
  if (costText) costText->text = std::to_string(Cost());
  if (Cost() > Coins()) {
    if (auto* b = buyButtonNode ? buyButtonNode->GetComponent<AnimatedButton>() : nullptr) b->interactable = false;
    if (buyButtonImage) buyButtonImage->sprite = disabledButtonSprite;
  }
}

// Closes first, so the popup goes away whatever the outcome. The price is compared with the
// current balance again: 100 coins pay for a pack costing 100, 99 do not.
void BuyBoostersPopup::OnBuyButtonPressed() {
  Close();
  if (!booster || !board) return;
  const int cost = Cost();
  if (cost > Coins()) {
    PlayEffectSound("Button");
    return;
  }
  PuzzleMatchManager* m = PuzzleMatchManager::instance;
  if (!m) {
    AddPack();
    return;
  }
  // The pack and its payment are one purchase: a game that ends half-way through it
  // finishes the payment at its next start.
  const std::string stockKey = BoosterModel::KeyFor(static_cast<int>(*booster));
  // The purchase receives the new total, not the increase: 2 in stock and a pack of 3 give 5.
  const int stock = platform::Prefs().GetInt(stockKey, 0) + Amount();
  m->coinsSystem.BuyWithCoins(cost, {{stockKey, stock}});
  ShowPack(stock);
}

void BuyBoostersPopup::OnAdsFinished() {
  Close();
  if (!booster || !board) return;
  AddPack();
}

void BuyBoostersPopup::AddPack() {
  const std::string stockKey = BoosterModel::KeyFor(static_cast<int>(*booster));
  auto& prefs = platform::Prefs();
  const int stock = prefs.GetInt(stockKey, 0) + Amount();
  prefs.SetInt(stockKey, stock);
  ShowPack(stock);
}

// Needs both a board and a booster; the button handlers return early when either is absent.
void BuyBoostersPopup::ShowPack(int stock) {
  if (coinParticles) coinParticles->Play();
  PlayEffectSound("CoinsPopButton");
  board->ShowBoosterStock(*booster, stock);
}

}  // namespace jollop::progress
