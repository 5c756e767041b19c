#pragma once
// The cash-out screen: the dollar and coin (Token) balances, a PayPal cash-out once the
// dollars reach the limit, three Amazon gift cards bought with Tokens, short guidance
// toasts, and the wallet debit when the server confirms a request ("1005").
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/ui.h"
#include "framework/orra_event_manager.h"
#include "screens/popup.h"
#include "server/msg.h"

namespace jollop::data { class Profile; }

namespace jollop::server {

class PaypalPopup : public progress::Popup {
 public:
  static constexpr float kCardLift = 150;
  static constexpr float kCardSlideSeconds = 0.5f;

  // One card: the tappable card, its entry field and its OK button.
  struct Card {
    engine::Node* node = nullptr;
    engine::InputField* input = nullptr;
    progress::AnimatedButton* ok = nullptr;
    engine::Text* hint = nullptr;  // in place of the field while the card is out of reach: what is missing
  };

  // Layout, bound when the screen is built.
  engine::Node* cashTab = nullptr;     // "wallet/label/cash" (with Text, count, icon)
  engine::Node* rewardTab = nullptr;   // "wallet/label/reward"
  engine::Node* walletBg = nullptr;    // "wallet/bg"
  engine::Node* cashPage = nullptr;    // "wallet/cash_card"
  engine::Node* rewardPage = nullptr;  // "wallet/reward_card"
  engine::Text* cardValueText = nullptr;  // "wallet/reward_card/card2/Text"
  std::array<engine::Node*, 3> priceButtons{};  // "banner/r0".."r2"
  engine::Node* selectMarker = nullptr;          // "banner/select"
  engine::Node* recordPanel = nullptr;           // "CashRecordPopup"
  std::array<Card, 3> cards;                     // card0, card1 (cash), card2 (gift card)

  // Screen state.
  int cashOutLimit = 0;
  std::array<int, 3> cardPrices{};
  std::array<int, 3> rewardsDollarArray{};
  int currentPageIndex = 0;
  int currentSelectRewardIndex = 0;
  int cashOutRequestType = 0;
  engine::Node* lockLoadingObj = nullptr;
  // The RequestId of the cash-out this screen sent last.
  std::string requestId_;
  // Expires with the screen, for answers that arrive after it is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  void OnCashClick();
  void OnRewardesClick();
  void RewardSelectButtonClick0() { SelectReward(0); }
  void RewardSelectButtonClick1() { SelectReward(1); }
  void RewardSelectButtonClick2() { SelectReward(2); }
  void SelectReward(int index);
  // The timed card sequence with its guidance toast (card index 0..2).
  void TapCard(int index);
  void ShowRecords();
  // The OK button of card `index`: the request with that card's entered text.
  void Submit(int index);

  // The "ResultCode" handler while shown.
  void OnResultCode(const Message& message);
  void RefreshBalances();

  static constexpr engine::Color kGreen{0.30f, 0.78f, 0.33f, 1};
  static constexpr engine::Color kGrey{0.62f, 0.62f, 0.66f, 1};
  static constexpr engine::Color kYellow{1.0f, 0.80f, 0.15f, 1};

 protected:
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void RefreshCashCard(Card& card);
  void RefreshGiftCard();
  void ShowCard(Card& card, bool affordable, int requestType, int index);
  void ReleaseLock();
  // Sends the request now that a token is known; a request that cannot go fails at once.
  void Send(int type, const std::string& email);
  void FailLocally(const char* code);
  void OnMoneyChanged(const std::any&);
  engine::Routine CardSequence(int index);
  void Slide(engine::Node& card, float dy);

  data::Profile* profile_ = nullptr;
};

// Registers "Popups/PaypalPopup" and "Popups/MoneyNoticePopup" (once per host).
void RegisterCashOutPopups(engine::Resources& resources);

}  // namespace jollop::server
