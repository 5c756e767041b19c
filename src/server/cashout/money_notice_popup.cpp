/*
 * Fills the notice with the gift-card prices and the cash-out limit from the global constants when
 * it starts, and records the player's confirmation in the preferences.
 */
#include "server/cashout/money_notice_popup.h"

#include "data/tables/game_data.h"
#include "data/localisation/lt_localization.h"
#include "platform/platform.h"
#include "server/cashout/cash_out_texts.h"

namespace jollop::server {

void MoneyNoticePopup::OnStart() {
  Popup::OnStart();
  const data::GlobalConstData& consts = data::GameData::Instance().GlobalConsts();
  std::array<int, 3> prices{};
  // With fewer than three prices the array stays zero, and the rows show 0.
  if (consts.amazonCardCoin && consts.amazonCardCoin->size() >= 3)
    for (int i = 0; i < 3; ++i) prices[i] = (*consts.amazonCardCoin)[i];
  for (int i = 0; i < 3; ++i) {
    // A card's value is its price over the first one, in whole numbers: 1000, 5000 and 10000 give
    // 1, 5 and 10.
    const int value = prices[0] > 0 ? prices[i] / prices[0] : 0;
    if (coinTexts[i])
      coinTexts[i]->text = data::LTLocalization::GetText(cashout_text::kNoticeCard,
                                                         {std::to_string(prices[i]), std::to_string(value)});
  }
  if (moneyText)
    moneyText->text = data::LTLocalization::GetText(cashout_text::kNoticeCash, {std::to_string(consts.cashOutCount)});
}

void MoneyNoticePopup::OnNotice() {
  platform::Prefs().SetInt(kNoticeKey, 0);
  Close();
}

}  // namespace jollop::server
