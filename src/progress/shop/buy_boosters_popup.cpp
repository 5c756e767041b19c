#include "progress/shop/buy_boosters_popup.h"

#include "board/scene/game_scene.h"
#include "board/hud/buy_booster_button.h"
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

const board::GameConfiguration* Config(BaseScene* scene) {
  if (board::GameScene* board = LevelController(scene)) return &board->model().gameConfig;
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
  const board::GameConfiguration* c = Config(parentScene);
  return c && buyButton ? c->ingameBoosterCost[buyButton->boosterType] : 0;
}

int BuyBoostersPopup::Amount() const {
  const board::GameConfiguration* c = Config(parentScene);
  return c && buyButton ? c->ingameBoosterAmount[buyButton->boosterType] : 0;
}

void BuyBoostersPopup::SetBooster(board::BuyBoosterButton& button) {
  buyButton = &button;
  const int type = static_cast<int>(button.boosterType);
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

void BuyBoostersPopup::OnBuyButtonPressed() {
  Close();
  if (!buyButton || !LevelController(parentScene)) return;
  const int cost = Cost();
  if (cost > Coins()) {
    PlayEffectSound("Button");
    return;
  }
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->coinsSystem.SpendCoins(cost);
  AddPack();
}

void BuyBoostersPopup::OnAdsFinished() {
  Close();
  if (!buyButton || !LevelController(parentScene)) return;
  AddPack();
}

void BuyBoostersPopup::AddPack() {
  if (coinParticles) coinParticles->Play();
  PlayEffectSound("CoinsPopButton");
  const std::string stockKey = BoosterModel::KeyFor(static_cast<int>(buyButton->boosterType));
  auto& prefs = platform::Prefs();
  const int stock = prefs.GetInt(stockKey, 0) + Amount();
  prefs.SetInt(stockKey, stock);
  buyButton->UpdateAmount(stock);
}

}  // namespace jollop::progress
