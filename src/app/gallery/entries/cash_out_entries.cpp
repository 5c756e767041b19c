// The cash-out screen (both pages and the record panel) and the limits notice.
#include "app/gallery/gallery.h"
#include "data/tables/game_data.h"
#include "data/saves/profile.h"
#include "engine/core/node.h"
#include "screens/base_scene.h"
#include "server/cashout/paypal_popup.h"

namespace jollop::app {
namespace {

// Opens the cash-out screen over the home screen for a player with enough to cash out,
// then applies `then` to it.
std::function<void(engine::Host&)> OpenPaypal(std::function<void(server::PaypalPopup&)> then) {
  return [then](engine::Host& host) {
    data::Profile& profile = data::GameData::Instance().MainProfile();
    profile.SetDollar(125.5f);
    profile.SetCoin(62000);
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
