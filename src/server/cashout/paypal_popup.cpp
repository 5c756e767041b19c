/*
 * Runs the cash-out screen: OnStart loads limits, prices and balances into the bound layout, and
 * the tabs, price buttons and cards then change what is shown. An OK button leads through Submit,
 * which locks the screen and signs in first if there is no token, to Send, which keeps the id of
 * the request. The answer returns through OnResultCode, which is registered only while the screen
 * is enabled; a success matching that id debits the profile. The lock, the request id and the
 * request type are the state these steps share.
 */
#include "server/cashout/paypal_popup.h"

#include <fmt/format.h>

#include "data/tables/game_data.h"
#include "data/localisation/lt_localization.h"
#include "data/saves/profile.h"
#include "data/utility.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/anim/tween.h"
#include "platform/log.h"
#include "server/cashout/cash_out_texts.h"
#include "server/net_manager.h"
#include "server/server_controller.h"

namespace jollop::server {
namespace {

using data::LTLocalization;
namespace text = cashout_text;

// Colours a text if the child has one, otherwise its image. A missing parent or child is skipped,
// so the tabs may lack parts.
void Colour(engine::Node* parent, const char* child, engine::Color colour) {
  engine::Node* n = parent ? parent->Find(child) : nullptr;
  if (!n) return;
  if (auto* t = n->GetComponent<engine::Text>()) t->color = colour;
  else if (auto* i = n->GetComponent<engine::Image>()) i->color = colour;
}

// Replaces the whole colour, not just the alpha: a tint set on the image earlier turns white.
void SetAlpha(engine::Node* n, float alpha) {
  if (!n) return;
  if (auto* i = n->GetComponent<engine::Image>()) i->color = {1, 1, 1, alpha};
}

// A plain decimal number in its shortest form: 12.5, 100, 99.9.
std::string Decimal(float value) {
  // For example 0.00001 first comes out as 1e-05 and is then written as 0.00.
  std::string text = fmt::format("{}", value);
  // The shortest form of very large or small values has an exponent; those are written out.
  if (text.find('e') != std::string::npos) text = fmt::format("{:.2f}", value);
  return text;
}

}  // namespace

void PaypalPopup::OnStart() {
  // Creating the screen: the limits and the profile, the balances, the prices and the
  // card values, the cards, the cash page and gift card 0.
  const data::GlobalConstData& consts = data::GameData::Instance().GlobalConsts();
  cashOutLimit = consts.cashOutCount;
  if (consts.amazonCardCoin && consts.amazonCardCoin->size() >= 3)
    for (int i = 0; i < 3; ++i) cardPrices[i] = (*consts.amazonCardCoin)[i];
  else
    platform::LogError("cash-out: the gift-card prices are missing from the global constants");
  // Must be set before the cards are refreshed below, since RefreshCashCard and RefreshGiftCard
  // use the profile without a null check.
  profile_ = &data::GameData::Instance().MainProfile();
  RefreshBalances();
  for (int i = 0; i < 3; ++i) {
    if (priceButtons[i])
      if (auto* label = priceButtons[i]->Find("Text"))
        if (auto* t = label->GetComponent<engine::Text>()) t->text = std::to_string(cardPrices[i]);
    // Whole-number ratio to the cheapest listed first: prices 200, 1000 and 2000 give 1, 5 and 10.
    // A first price of 0 gives 0 instead of a division by zero.
    rewardsDollarArray[i] = cardPrices[0] > 0 ? cardPrices[i] / cardPrices[0] : 0;
  }
  // Only the two cash cards show the limit; the gift card's amount is written by SelectReward.
  for (int i = 0; i < 2; ++i)
    if (engine::Node* amount = cards[i].node ? cards[i].node->Find("Text") : nullptr)
      amount->GetComponent<engine::Text>()->text =
          LTLocalization::GetText(text::kCashCardValue, {std::to_string(cashOutLimit)});
  RefreshCashCard(cards[0]);
  RefreshCashCard(cards[1]);
  OnCashClick();
  // Needs the prices and values computed above: it places the marker, writes the gift card's
  // amount and decides between its field and its hint.
  SelectReward(0);
  Popup::OnStart();  // the screen is set up before anyone hears it opened
}

// Each registration here has its counterpart in OnDisable, built from the same object and method;
// keep the two lists in step, or a hidden screen would still be called.
void PaypalPopup::OnEnable() {
  if (NetManager* net = NetManager::Instance())
    net->AddHandler(ResultCode::kName, ServerToClientHandler::Of(this, &PaypalPopup::OnResultCode));
  framework::OrraEventManager::Instance().AddListener(
      framework::OrraEventType::MoneyChanged, framework::OrraEventHandler::Of(this, &PaypalPopup::OnMoneyChanged));
}

void PaypalPopup::OnDisable() {
  if (NetManager* net = NetManager::Instance())
    net->RemoveHandler(ResultCode::kName, ServerToClientHandler::Of(this, &PaypalPopup::OnResultCode));
  framework::OrraEventManager::Instance().RemoveListener(
      framework::OrraEventType::MoneyChanged, framework::OrraEventHandler::Of(this, &PaypalPopup::OnMoneyChanged));
}

// A running slide holds a raw pointer to its card, so the tweens are stopped before they could
// write to a node that is gone.
void PaypalPopup::OnDestroy() {
  for (const Card& card : cards)
    if (card.node) host().tweens().KillTarget(card.node);
}

void PaypalPopup::OnMoneyChanged(const std::any&) { RefreshBalances(); }

void PaypalPopup::RefreshBalances() {
  // profile_ is null until OnStart has run, so an earlier balance change reads the main profile
  // directly.
  data::Profile* p = profile_ ? profile_ : &data::GameData::Instance().MainProfile();
  auto write = [](engine::Node* tab, const std::string& value) {
    if (engine::Node* count = tab ? tab->Find("count") : nullptr)
      if (auto* t = count->GetComponent<engine::Text>()) t->text = value;
  };
  write(cashTab, Decimal(p->Dollar()));
  write(rewardTab, std::to_string(p->Coin()));
}

// Shows either the entry field with its OK button or the hint that says what is missing. For a
// card out of reach it stops there, and the hidden OK button keeps the listener it had.
void PaypalPopup::ShowCard(Card& card, bool affordable, int requestType, int index) {
  if (card.input) card.input->node().SetActive(affordable);
  if (card.ok) card.ok->node().SetActive(affordable);
  if (card.hint) card.hint->node().SetActive(!affordable);
  if (!affordable) return;
  cashOutRequestType = requestType;
  if (card.ok) {
    // A card can be refreshed many times, as on each price selection; without the removal one tap
    // would submit once per refresh.
    card.ok->onClick.RemoveAllListeners();
    card.ok->onClick.AddListener([this, index] { Submit(index); });
  }
}

void PaypalPopup::RefreshCashCard(Card& card) {
  // Told apart by address, so the argument must be an element of cards; a copy would count as card
  // 1.
  const int index = &card == &cards[0] ? 0 : 1;
  if (card.hint) card.hint->text = LTLocalization::GetText(text::kReachLimit);
  // Request type 3 stands for the cash-out, while 0 to 2 are gift-card price indices; OnResultCode
  // reads the type the same way.
  ShowCard(card, profile_->Dollar() >= static_cast<float>(cashOutLimit), 3, index);
}

void PaypalPopup::RefreshGiftCard() {
  if (cards[2].hint)
    cards[2].hint->text = LTLocalization::GetText(text::kEarnTokens, {std::to_string(cardPrices[currentSelectRewardIndex])});
  ShowCard(cards[2], profile_->Coin() >= cardPrices[currentSelectRewardIndex], currentSelectRewardIndex, 2);
}

void PaypalPopup::OnCashClick() {
  SetAlpha(cashTab, 1);
  SetAlpha(rewardTab, 0);
  if (walletBg) walletBg->set_localScale({1, 1, 1});
  if (cashPage) cashPage->SetActive(true);
  if (rewardPage) rewardPage->SetActive(false);
  Colour(cashTab, "Text", kGreen);
  Colour(cashTab, "count", kGreen);
  Colour(cashTab, "icon", engine::Color::White());
  Colour(rewardTab, "Text", kGrey);
  Colour(rewardTab, "count", kGrey);
  Colour(rewardTab, "icon", kGrey);
  // CardSequence reads this to choose between the cash and the gift-card toasts.
  currentPageIndex = 0;
}

// Mirrors OnCashClick, with yellow instead of green for the chosen tab's texts.
void PaypalPopup::OnRewardesClick() {
  SetAlpha(cashTab, 0);
  SetAlpha(rewardTab, 1);
  if (cashPage) cashPage->SetActive(false);
  if (rewardPage) rewardPage->SetActive(true);
  Colour(cashTab, "Text", kGrey);
  Colour(cashTab, "count", kGrey);
  Colour(cashTab, "icon", kGrey);
  Colour(rewardTab, "Text", kYellow);
  Colour(rewardTab, "count", kYellow);
  Colour(rewardTab, "icon", engine::Color::White());
  currentPageIndex = 1;
}

void PaypalPopup::SelectReward(int index) {
  if (index < 0 || index > 2) return;
  // The position can be copied as it is because the marker and the buttons are children of the
  // same banner.
  if (selectMarker && priceButtons[index])
    selectMarker->rect().anchoredPosition = priceButtons[index]->rect().anchoredPosition;
  if (cardValueText) cardValueText->text = LTLocalization::GetText(text::kCashCardValue, {std::to_string(rewardsDollarArray[index])});
  // Stored before the refresh, which reads the price and the request type through this index.
  currentSelectRewardIndex = index;
  RefreshGiftCard();
}

void PaypalPopup::TapCard(int index) {
  if (index < 0 || index > 2 || !cards[index].node) return;
  auto* button = cards[index].node->GetComponent<engine::Button>();
  // A second sequence would start its slide from the lifted position and leave the card displaced.
  if (button && !button->interactable) return;  // the sequence still runs
  StartRoutine(CardSequence(index));
}

// Adds the tweened value to the height at the start of the call: a card at y 230 goes to 380 with
// a dy of 150, and a later -150 brings it back. The node is set as the tween's target so that
// OnDestroy can stop it.
void PaypalPopup::Slide(engine::Node& card, float dy) {
  const float from = card.rect().anchoredPosition.y;
  engine::Node* n = &card;
  host().tweens().Float(0, dy, kCardSlideSeconds, [n, from](float v) { n->rect().anchoredPosition.y = from + v; })
      ->SetTarget(n);
}

// Lifts the card, shows guidance and lowers it again over about 6.5 seconds: the toast comes after
// 1 second, the descent starts after 6. The button stays disabled throughout, which is what
// TapCard checks.
engine::Routine PaypalPopup::CardSequence(int index) {
  engine::Node& card = *cards[index].node;
  auto* button = card.GetComponent<engine::Button>();
  if (button) button->interactable = false;
  Slide(card, kCardLift);
  co_await engine::Wait(1.0);
  // Page, price and balance are read after the wait, so the toast follows what is selected at that
  // moment rather than at the tap.
  if (currentPageIndex == 1) {
    const int price = cardPrices[currentSelectRewardIndex];
    if (profile_->Coin() < price)
      data::Utility::MakeToast(LTLocalization::GetText(text::kEarnTokens, {std::to_string(price)}));
    else
      data::Utility::MakeToast(LTLocalization::GetText(text::kFillEmail));
  } else if (profile_->Dollar() >= static_cast<float>(cashOutLimit)) {
    data::Utility::MakeToast(LTLocalization::GetText(text::kFillPaypal));
  } else {
    data::Utility::MakeToast(LTLocalization::GetText(text::kReachLimit));
  }
  co_await engine::Wait(5.0);
  Slide(card, -kCardLift);
  // Lets the descent finish before the button works again, so the next lift starts from the
  // resting height.
  co_await engine::Wait(kCardSlideSeconds);
  if (button) button->interactable = true;
}

void PaypalPopup::ShowRecords() {
  if (recordPanel) recordPanel->SetActive(true);
}

void PaypalPopup::Submit(int index) {
  // Read at the tap, because the request may go out only after a sign-in; a card without a field
  // gives an empty text.
  const std::string entered = cards[index].input ? cards[index].input->text() : std::string();
  ServerController* controller = ServerController::Instance();
  // Both checks come before the lock is created, so returning here leaves nothing to release.
  if (!controller) {
    platform::LogError("cash-out: no server controller; the request is not sent");
    return;
  }
  NetManager* net = NetManager::Instance();
  if (!net) {
    platform::LogError("cash-out: no network manager; the request is not sent");
    return;
  }
  // The lock keeps the screen from taking touches until the answer arrives; every
  // failure (a local code, a refusal, a failed sign-in, a request that cannot be sent)
  // releases it.
  if (!lockLoadingObj) lockLoadingObj = &data::Utility::CreateUIMask({0, 0, 0, 0.35f}, node());
  // Copied, like the entered text, into the sign-in callback, so a card refreshed meanwhile does
  // not change what is sent.
  const int type = cashOutRequestType;
  if (!net->token || net->token->empty()) {
    if (NetManager::key.empty()) return FailLocally(codes::kNetworkFailure);  // no sign-in is possible
    // Not signed in yet (the token lives only in memory): sign in first, then send. A
    // failed sign-in arrives as a ResultCode, which releases the lock.
    std::weak_ptr<int> alive = alive_;
    // The callback may outlive the screen, so it tests the weak pointer before it touches this
    // object.
    controller->SynchroUserData([this, alive, type, entered] {
      if (!alive.expired()) Send(type, entered);
    });
    return;
  }
  Send(type, entered);
}

void PaypalPopup::Send(int type, const std::string& email) {
  NetManager* net = NetManager::Instance();
  ServerController* controller = ServerController::Instance();
  // Without a token the request would not be sent, and no answer would come.
  if (!net || !controller || !net->token || net->token->empty()) return FailLocally(codes::kNetworkFailure);
  // The id is kept for OnResultCode to compare with the answer. An empty one means that nothing
  // was sent, so the lock is released at once.
  requestId_ = controller->SendCashOutMsg(type, email);
  if (requestId_.empty()) FailLocally(codes::kNetworkFailure);
}

// Ends an attempt without a server answer, in the same way as a refusal: the lock goes and a toast
// shows the code.
void PaypalPopup::FailLocally(const char* code) {
  ReleaseLock();
  data::Utility::MakeToast(LTLocalization::GetText(text::kError, {code}));
}

void PaypalPopup::ReleaseLock() {
  // Lets every ending call this without knowing whether a lock exists; clearing the pointer below
  // lets the next Submit create a new one.
  if (!lockLoadingObj) return;
  host().Destroy(*lockLoadingObj);
  lockLoadingObj = nullptr;
}

void PaypalPopup::OnResultCode(const Message& message) {
  // std::get throws if the message holds another type, so this handler must be registered under
  // ResultCode's name only.
  const auto& result = std::get<ResultCode>(message);
  // An answer without a code reads as empty and is treated as a failure.
  const std::string code = result.Code.value_or("");
  // Answers that name another request (or a success without a request id, such as the
  // answer to an upload) are not this screen's: the wallet changes only on the answer
  // to its own request id.
  if (result.RequestId ? *result.RequestId != requestId_ : code == codes::kSuccess) return;
  // An error without a request id also gets this far, which is how a failed sign-in releases the
  // lock. The wallet is left as it was.
  if (code != codes::kSuccess) {
    ReleaseLock();
    data::Utility::MakeToast(LTLocalization::GetText(text::kError, {code}));
    return;
  }
  // Cleared before the debit, so the same answer arriving twice no longer matches and is not
  // charged again.
  requestId_.clear();
  data::Profile& p = profile_ ? *profile_ : data::GameData::Instance().MainProfile();
  // Types 0 to 2 index cardPrices and cost coins; type 3 costs the limit in dollars, so 120 with a
  // limit of 100 leaves 20.
  if (cashOutRequestType >= 0 && cashOutRequestType <= 2) p.SetCoin(p.Coin() - cardPrices[cashOutRequestType]);
  else if (cashOutRequestType == 3) p.SetDollar(p.Dollar() - static_cast<float>(cashOutLimit));
  ReleaseLock();
  data::Utility::MakeToast(LTLocalization::GetText(text::kSubmitted));
}

}  // namespace jollop::server
