#pragma once
// The one-time notice of the cash-out limits: the three gift cards' prices and values and
// the PayPal limit. Its notice action stores "money_notice_key" so it stays closed from
// then on; the back action leaves the key absent.
#include <array>

#include "engine/ui.h"
#include "screens/popup.h"

namespace jollop::server {

class MoneyNoticePopup : public progress::Popup {
 public:
  static constexpr const char* kNoticeKey = "money_notice_key";

  std::array<engine::Text*, 3> coinTexts{};  // "coin1/Text".."coin3/Text"
  engine::Text* moneyText = nullptr;         // "money1/Text"

  void OnBack() { Close(); }
  void OnNotice();

 protected:
  void OnStart() override;
};

// A panel inside the cash-out screen with fixed content; its back button hides it.
class CashRecordPopup : public engine::Component {
 public:
  void OnBack() { node().SetActive(false); }
};

}  // namespace jollop::server
