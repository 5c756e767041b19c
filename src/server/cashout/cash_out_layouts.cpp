// The layouts of the cash-out screen and the limits notice, under the element paths the
// controllers bind to.
#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/ui.h"
#include "screens/local_text.h"
#include "screens/ui_kit.h"
#include "server/cashout/cash_out_texts.h"
#include "server/cashout/money_notice_popup.h"
#include "server/cashout/paypal_popup.h"

namespace jollop::server {
namespace {

namespace ui = progress::ui;
namespace text = cashout_text;
using engine::Vec2;

// A node that draws nothing: it gives its children a common origin and adds a step to their
// element path.
engine::Node& Group(engine::Node& parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  return n;
}

// A card: a tappable panel with a title, an amount, an entry field and an OK button.
PaypalPopup::Card MakeCard(engine::Node& page, const std::string& name, Vec2 pos, std::string_view titleKey,
                           std::string_view hintKey, const std::string& amount, const std::string& icon) {
  // Filled while the nodes are created and returned by value. Its pointers refer to nodes under
  // the page and are valid only as long as those exist.
  PaypalPopup::Card card;
  // The whole panel takes touches because the card itself is a button, besides the OK button
  // inside it.
  engine::Node& n = ui::Image(page, name, "UI/PanelInner", {860, 440}, pos, /*takesTouches=*/true);
  n.AddComponent<engine::Button>();
  card.node = &n;
  ui::Image(n, "icon", icon, {130, 130}, {-320, 110});
  progress::LocalText(n, "Title", titleKey, {40, 130}, {560, 90}, 56, ui::kPanelInk);
  // A starting amount only: PaypalPopup writes the real value into this child, which it looks up
  // by the name "Text".
  ui::Text(n, "Text", {40, 50}, {560, 90}, 72, amount, PaypalPopup::kGreen);
  // The field and the OK button share one row: the field spans x from -380 to 160 and the button
  // from 190 to 410, inside the card's half width of 430.
  engine::Node& field = ui::Image(n, "input", "UI/BarBack", {540, 110}, {-110, -120}, true);
  auto& input = field.AddComponent<engine::InputField>();
  input.characterLimit = 254;
  input.textComponent = &ui::Text(field, "Text", {0, 0}, {500, 90}, 40, "", ui::kCaption);
  input.placeholder = &progress::LocalText(field, "Placeholder", hintKey, {0, 0}, {500, 90}, 32, {1, 1, 1, 0.6f});
  card.input = &input;
  progress::AnimatedButton& ok = ui::Button(n, "ok", "", {300, -120}, {220, 120});
  progress::LocaliseLabel(ok, text::kSubmit);
  card.ok = &ok;
  // Takes the same row as the field and the OK button, so it starts hidden; PaypalPopup::ShowCard
  // shows either the hint or those two, not both.
  card.hint = &ui::Text(n, "hint", {0, -120}, {780, 130}, 40, "", ui::kPanelInk);
  card.hint->node().SetActive(false);
  return card;
}

// A wallet tab: the highlight image with a title, the balance and an icon.
engine::Node& Tab(engine::Node& label, const std::string& name, Vec2 pos, std::string_view titleKey,
                  const std::string& icon) {
  // Inside the frame's inner edge.
  engine::Node& tab = ui::Image(label, name, "UI/Panel", {390, 230}, pos, true);
  // The button sits on the node that carries the highlight image. PaypalPopup fades that image to
  // alpha 0 while the other tab is chosen, and recolours the children by the names "icon", "Text"
  // and "count".
  tab.AddComponent<engine::Button>();
  ui::Image(tab, "icon", icon, {90, 90}, {-125, 40});
  progress::LocalText(tab, "Text", titleKey, {45, 45}, {250, 80}, 50, PaypalPopup::kGreen);
  ui::Text(tab, "count", {0, -50}, {350, 100}, 70, "0", PaypalPopup::kGreen);
  return tab;
}

// Builds the whole cash-out screen under the root and binds its nodes to the controller's public
// fields. The controller is added before the interactive parts because their listeners capture it
// by reference; it lives on the root, above the buttons that call it.
void BuildPaypalPopup(engine::Node& root) {
  root.StretchToParent();
  root.AddComponent<engine::Animator>();
  ui::Image(root, "Panel", "UI/Panel", {1020, 1760}, {0, -20});
  auto& popup = root.AddComponent<PaypalPopup>();

  engine::Node& top = Group(root, "top", {1020, 180}, {0, 760});
  progress::LocalText(top, "Title", text::kTitle, {0, 0}, {560, 120}, 72, ui::kPanelInk);
  ui::IconButton(top, "back", "UI/Icon_Back", {-400, 0}, 130, "Orange").onClick.AddListener([&popup] {
    popup.Close();
  });
  progress::AnimatedButton& record = ui::Button(top, "record", "", {360, 0}, {240, 120}, "Blue");
  progress::LocaliseLabel(record, text::kRecords);
  record.onClick.AddListener([&popup] { popup.ShowRecords(); });

  engine::Node& wallet = Group(root, "wallet", {1020, 1500}, {0, -110});
  engine::Node& label = Group(wallet, "label", {1020, 240}, {0, 600});
  // Two tabs 390 wide at x -205 and 205 leave a gap of 20 between them.
  popup.cashTab = &Tab(label, "cash", {-205, 0}, text::kCashTab, "UI/Dollar");
  popup.rewardTab = &Tab(label, "reward", {205, 0}, text::kTokensTab, "UI/Coin");
  // Tab puts an engine::Button on each node it returns, so the lookup is used without a null
  // check.
  popup.cashTab->GetComponent<engine::Button>()->onClick.AddListener([&popup] { popup.OnCashClick(); });
  popup.rewardTab->GetComponent<engine::Button>()->onClick.AddListener([&popup] { popup.OnRewardesClick(); });
  popup.walletBg = &ui::Image(wallet, "bg", "UI/PanelInner", {960, 1180}, {0, -110});
  popup.walletBg->GetComponent<engine::Image>()->color = {0.86f, 0.8f, 0.95f, 1};

  // Both pages have the size and position of the shared backdrop, so switching tabs only means
  // activating one page and deactivating the other.
  engine::Node& cashPage = Group(wallet, "cash_card", {960, 1180}, {0, -110});
  popup.cashPage = &cashPage;
  popup.cards[0] = MakeCard(cashPage, "card0", {0, 100}, text::kPaypal, text::kPaypalHint, "$100", "UI/Dollar");
  // The second cash card is the first one again: kept for its controller, never shown.
  popup.cards[1] = MakeCard(cashPage, "card1", {0, -260}, text::kPaypal, text::kPaypalHint, "$100", "UI/Dollar");
  popup.cards[1].node->SetActive(false);

  engine::Node& rewardPage = Group(wallet, "reward_card", {960, 1180}, {0, -110});
  // Left active here; PaypalPopup::OnStart calls OnCashClick, which hides this page.
  popup.rewardPage = &rewardPage;
  popup.cards[2] = MakeCard(rewardPage, "card2", {0, 230}, text::kAmazonCard, text::kEmailHint, "$1", "UI/Coin");
  // Kept apart from the card because SelectReward rewrites this amount whenever another price is
  // chosen.
  popup.cardValueText = popup.cards[2].node->Find("Text")->GetComponent<engine::Text>();
  engine::Node& banner = Group(rewardPage, "banner", {900, 200}, {0, -300});
  // The marker is a glow behind the selected price button.
  popup.selectMarker = &ui::Image(banner, "select", "UI/PanelInner", {290, 165}, {-290, 0});
  // The marker starts at r0's position and is made before the buttons it lies behind. At 290 x 165
  // it shows 15 at the sides and 17.5 above and below a 260 x 130 button.
  popup.selectMarker->GetComponent<engine::Image>()->color = PaypalPopup::kYellow;
  // The three buttons land at x -290, 0 and 290.
  for (int i = 0; i < 3; ++i) {
    progress::AnimatedButton& price =
        ui::Button(banner, "r" + std::to_string(i), "", {static_cast<float>((i - 1) * 290), 0}, {260, 130}, "Orange");
    // The button's own caption stays empty; the price goes into this extra child, which OnStart
    // finds as "Text".
    ui::Text(price.node(), "Text", {0, 4}, {240, 110}, 50, "", ui::kCaption);
    popup.priceButtons[i] = &price.node();
    // The index is captured by value because the loop variable is gone by the time of a tap.
    price.onClick.AddListener([&popup, i] { popup.SelectReward(i); });
  }
  // Runs once all three cards exist, since it dereferences their nodes; the index matches the
  // card's place in popup.cards.
  for (int i = 0; i < 3; ++i)
    popup.cards[i].node->GetComponent<engine::Button>()->onClick.AddListener([&popup, i] { popup.TapCard(i); });

  // Covers the main panel at the same size and position and takes touches, so that the wallet
  // beneath does not react while the records are open.
  engine::Node& records = ui::Image(root, "CashRecordPopup", "UI/Panel", {1020, 1760}, {0, -20}, true);
  auto& recordPanel = records.AddComponent<CashRecordPopup>();
  progress::LocalText(records, "Title", text::kRecordsTitle, {0, 700}, {800, 120}, 68, ui::kPanelInk);
  progress::LocalText(records, "Body", text::kRecordsBody, {0, 100}, {820, 600}, 46, ui::kPanelInk);
  ui::IconButton(records, "back", "UI/Icon_Back", {-400, 740}, 130, "Orange").onClick.AddListener([&recordPanel] {
    recordPanel.OnBack();
  });
  // Hidden until ShowRecords activates it. Its back button only hides it again, so the same node
  // serves each opening.
  records.SetActive(false);
  popup.recordPanel = &records;
}

void BuildMoneyNoticePopup(engine::Node& root) {
  const Vec2 size{940, 1180};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  // PopupFrame is given an empty title; the localised one is set on the text it created, found by
  // its path.
  progress::Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), text::kNoticeTitle);
  auto& popup = root.AddComponent<MoneyNoticePopup>();
  for (int i = 0; i < 3; ++i) {
    // The rows sit at y 300, 130 and -40. Node names count from 1 while coinTexts counts from 0.
    engine::Node& row = Group(panel, "coin" + std::to_string(i + 1), {820, 140}, {0, 300 - i * 170.0f});
    ui::Image(row, "icon", "UI/Coin", {100, 100}, {-350, 0});
    // Between the icon and the card's inner edge.
    popup.coinTexts[i] = &ui::Text(row, "Text", {25, 0}, {630, 120}, 48, "", ui::kPanelInk);
  }
  // Continues the spacing of 170 below the last coin row: -40 - 170 = -210.
  engine::Node& money = Group(panel, "money1", {820, 140}, {0, -210});
  ui::Image(money, "icon", "UI/Dollar", {100, 100}, {-350, 0});
  popup.moneyText = &ui::Text(money, "Text", {25, 0}, {630, 120}, 44, "", ui::kPanelInk);
  progress::AnimatedButton& ok = ui::Button(panel, "NoticeButton", "", {0, -430}, {440, 160});
  progress::LocaliseLabel(ok, text::kNoticeOk);
  ok.onClick.AddListener([&popup] { popup.OnNotice(); });
  // The badge works out its corner from the size, so this must be the one given to PopupFrame.
  ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.OnBack(); });
}

}  // namespace

// Makes both screens available by their prefab names, each with the function that builds it. The
// two are registered together, so finding the first is enough to skip both, and a repeated call
// does nothing.
void RegisterCashOutPopups(engine::Resources& res) {
  if (res.HasPrefab("Popups/PaypalPopup")) return;
  res.RegisterPrefab("Popups/PaypalPopup", BuildPaypalPopup);
  res.RegisterPrefab("Popups/MoneyNoticePopup", BuildMoneyNoticePopup);
}

}  // namespace jollop::server
