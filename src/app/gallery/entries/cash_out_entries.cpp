// The cash-out screen (both pages and the record panel) and the limits notice.
#include "app/gallery/gallery.h"
#include "data/tables/game_data.h"
#include "data/saves/profile.h"
#include "engine/core/node.h"
#include "screens/base_scene.h"
#include "server/cashout/paypal_popup.h"

namespace jollop::app {
namespace {

// Opens the cash-out screen over the home screen for a player with the balances given (by
// default enough to cash out), then applies `then` to it.
std::function<void(engine::Host&)> OpenPaypal(std::function<void(server::PaypalPopup&)> then, float dollars = 125.5f,
                                              int coins = 62000) {
  return [then, dollars, coins](engine::Host& host) {
    data::Profile& profile = data::GameData::Instance().MainProfile();
    profile.SetDollar(dollars);
    profile.SetCoin(coins);
    engine::Node* n = host.Find("HomeScene");
    auto* scene = n ? n->GetComponent<progress::BaseScene>() : nullptr;
    if (!scene) return;
    scene->OpenPopup<server::PaypalPopup>("Popups/PaypalPopup", [then](server::PaypalPopup& popup) {
      // The screen sets itself up when it starts; the page changes wait a frame for it.
      popup.onOpen.AddListener([&popup, then] {
        if (then) then(popup);
      });
    });
  };
}

const GalleryEntry::Registration kCash{{"Popups/PaypalPopup", "HomeScene", TypicalPlayer, OpenPaypal({}), 1.2}};
const GalleryEntry::Registration kTokens{{"Popups/PaypalPopup.Tokens", "HomeScene", TypicalPlayer,
                                          OpenPaypal([](server::PaypalPopup& p) {
                                            p.OnRewardesClick();
                                            p.SelectReward(1);
                                          }),
                                          1.2}};
// Below every limit: each card says what is missing instead of its entry field.
const GalleryEntry::Registration kCashBelow{
    {"Popups/PaypalPopup.BelowLimit", "HomeScene", TypicalPlayer, OpenPaypal({}, 12.5f, 3000), 1.2}};
const GalleryEntry::Registration kTokensBelow{{"Popups/PaypalPopup.Tokens.BelowLimit", "HomeScene", TypicalPlayer,
                                               OpenPaypal([](server::PaypalPopup& p) { p.OnRewardesClick(); }, 12.5f, 3000),
                                               1.2}};
const GalleryEntry::Registration kRecords{{"Popups/PaypalPopup.CashRecordPopup", "HomeScene", TypicalPlayer,
                                           OpenPaypal([](server::PaypalPopup& p) { p.ShowRecords(); }), 1.2}};
const GalleryEntry::Registration kNotice{{"Popups/MoneyNoticePopup", "HomeScene", TypicalPlayer,
                                          [](engine::Host& host) {
                                            engine::Node* n = host.Find("HomeScene");
                                            if (auto* s = n ? n->GetComponent<progress::BaseScene>() : nullptr)
                                              s->OpenPopup<progress::Popup>("Popups/MoneyNoticePopup");
                                          },
                                          1.2}};

}  // namespace
}  // namespace jollop::app
