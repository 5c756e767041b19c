// The cash-out screen and the limits notice, opened by path on a scene, with the real
// profile, localised texts and the network manager's result codes.
#include "server/cashout/paypal_popup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/data_fixture.h"
#include "data/localisation/lt_localization.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "screens/base_scene.h"
#include "server/cashout/money_notice_popup.h"
#include "server/net_manager.h"
#include "server/scripted_web_client.h"
#include "server/server_controller.h"

namespace jollop::server {
namespace {

// Swaps two of the small test tables for one-row versions. The second argument fills two columns,
// so it must bring its own tab: "20000\t99.9" gives 20000 coins and 99.9 dollars. Without the tab
// the columns after it would shift.
std::vector<std::string> TablesWith(const std::string& prices, const std::string& coinsAndDollars) {
  auto tables = jollop::testing::SmallTables();
  tables[1] = "1\t100\t" + prices + "\t10\t100\t100\t20\t100\n";
  tables[3] = "1\t\tfb-1\tAnna\t\t3\t" + coinsAndDollars + "\t0\t4\t1\n";
  return tables;
}

// SetUp builds only the nodes and components. The tables, the profile and the texts come from
// Begin, so a test calls Begin before it opens a popup.
class CashOutScreens : public jollop::testing::DataWorld {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    // Replaces the web client alone and keeps the other current services. It is in place before
    // the network manager and the controller exist, so whatever they send waits in web until the
    // test answers it.
    jollop::testing::UseWebClient(&web);
    engine::Node& root = h.host().CreateNode("OrraFramework");
    net = &root.AddComponent<NetManager>();
    net->jobUrl = "https://game.test/metrix/knife";
    // With a token present a cash-out is sent at once. The sign-in test clears it to take the
    // other path.
    net->token = "access";
    root.AddComponent<ServerController>();
    RegisterCashOutPopups(h.host().resources());
    engine::Node& canvas = h.host().CreateNode("Canvas");
    canvas.AddComponent<engine::CanvasScaler>();
    canvas.AddComponent<engine::Canvas>();
    scene = &h.host().CreateNode("HomeScene").AddComponent<progress::BaseScene>();
    scene->overlay = &canvas;
  }

  // Tables with these prices and "coins<TAB>dollars", the shipped English texts.
  void Begin(const std::string& prices, const std::string& coinsAndDollars) {
    const std::string resource =
        data::Utility::RijndaelEncrypt(data::TablePack::Join(TablesWith(prices, coinsAndDollars)),
                                       jollop::testing::kTestKey);
    // The loader holds its own copy of the encrypted tables, as it may still be called after Begin
    // has returned. Other paths are read from the shipped JSON files, and a file that can't be
    // opened gives nullopt.
    data::TextResources::SetLoader([resource](std::string_view path) -> std::optional<std::string> {
      if (path == data::GameData::kResourcePath) return resource;
      std::ifstream in(std::string(JOLLOP_RESOURCE_DIR) + "/" + std::string(path) + ".json");
      if (!in) return std::nullopt;
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    });
    // Must follow SetLoader, which supplies the tables and texts read here. A test may call Begin
    // again for other prices, and the profile pointer is then taken afresh.
    profile = &Start().MainProfile();
    data::LTLocalization::Init();
  }

  PaypalPopup& Open() {
    scene->OpenPopupByName("Popups/PaypalPopup", {});
    h.StepFrames(3);
    engine::Node* top = scene->TopPopup();
    EXPECT_NE(top, nullptr);
    return *top->GetComponent<PaypalPopup>();
  }
  // The server's answer to the cash-out with that request id.
  static std::string Answer(const char* code, const std::string& requestId) {
    // The screen compares this id with its own requestId_, so a test passes popup.requestId_ for
    // an answer that should count and another string for one that should not.
    ResultCode result;
    result.Code = code;
    result.RequestId = requestId;
    return Msg::Write(result);
  }
  // The field and its button must both be active, so a false result means that at least one of
  // them is hidden.
  static bool Shown(const PaypalPopup::Card& card) {
    return card.input->node().activeSelf() && card.ok->node().activeSelf();
  }
  std::string Count(const char* tab) {
    // Searches the top popup, so the cash-out screen has to be open and uppermost when this is
    // called.
    return scene->TopPopup()->Find(std::string("wallet/label/") + tab + "/count")->GetComponent<engine::Text>()->text;
  }

  engine::HeadlessHost h{{1080, 1920, ""}};
  jollop::testing::ScriptedWebClient web;
  NetManager* net = nullptr;
  progress::BaseScene* scene = nullptr;
  // Null until Begin has run.
  data::Profile* profile = nullptr;
};

// A card's value is its price divided by the first price, with the remainder dropped. In the
// second case 5000 / 3000 gives $1 and 10000 / 3000 gives $3, so two cards share the same value.
TEST_F(CashOutScreens, CardValuesAreWholeNumberDivisionsOfTheFirstPrice) {
  struct Case {
    std::string prices;
    std::vector<std::string> values;
  };
  for (const Case& c : {Case{"[10000,50000,100000]", {"$1", "$5", "$10"}}, Case{"[3000,5000,10000]", {"$1", "$1", "$3"}}}) {
    Begin(c.prices, "0\t0");
    PaypalPopup& popup = Open();
    for (int i = 0; i < 3; ++i) {
      popup.SelectReward(i);
      EXPECT_EQ(popup.cardValueText->text, c.values[i]) << c.prices << " card " << i;
      EXPECT_EQ(popup.selectMarker->rect().anchoredPosition.x, popup.priceButtons[i]->rect().anchoredPosition.x);
    }
    // The banner shows the last and largest price, whichever card is selected; here the loop has
    // just selected card 2.
    EXPECT_EQ(scene->TopPopup()->Find("wallet/reward_card/banner/r2/Text")->GetComponent<engine::Text>()->text,
              c.prices == "[3000,5000,10000]" ? "10000" : "100000");
    scene->CloseCurrentPopup();
    // Lets the closing finish, so that the next round's Open finds the new popup on top.
    h.StepSeconds(1);
  }
}

TEST_F(CashOutScreens, CashCardsOpenAtExactlyTheLimitAndGiftCardsFollowTheSelection) {
  // 99.9 dollars is just short of the 100 needed for cash, while 20000 coins cover the first gift
  // card (10000) but not the second (50000).
  Begin("[10000,50000,100000]", "20000\t99.9");
  PaypalPopup& low = Open();
  EXPECT_FALSE(Shown(low.cards[0]));
  EXPECT_FALSE(Shown(low.cards[1]));
  EXPECT_TRUE(Shown(low.cards[2]));  // 20000 coins buy gift card 0
  // Type 0 goes with the first gift card here. With 150 dollars and too few coins for a gift card,
  // a later test expects type 3.
  EXPECT_EQ(low.cashOutRequestType, 0);
  low.SelectReward(1);  // 50000: not affordable, the field hides again
  EXPECT_FALSE(Shown(low.cards[2]));
  EXPECT_EQ(Count("cash"), "99.9");
  EXPECT_EQ(Count("reward"), "20000");
  scene->CloseCurrentPopup();
  h.StepSeconds(1);

  // Changed while no screen is open, so the second popup must read the balance as it opens.
  // Exactly 100 is enough: the limit itself counts as reached.
  profile->SetDollar(100);
  PaypalPopup& exact = Open();
  EXPECT_TRUE(Shown(exact.cards[0]));
  EXPECT_TRUE(Shown(exact.cards[1]));
  EXPECT_EQ(Count("cash"), "100");
}

TEST_F(CashOutScreens, TabsSwapPagesAndColours) {
  Begin("[10000,50000,100000]", "0\t0");
  PaypalPopup& popup = Open();
  EXPECT_EQ(popup.currentPageIndex, 0);
  EXPECT_TRUE(popup.cashPage->activeSelf());
  EXPECT_FALSE(popup.rewardPage->activeSelf());
  // An unusual scale shows which tab touches it: the gift-card tab leaves the 2, and the cash tab
  // puts it back to 1.
  popup.walletBg->set_localScale({2, 2, 1});
  // Goes through the button, which also proves that the click is wired to the handler. The way
  // back calls OnCashClick directly.
  popup.rewardTab->GetComponent<engine::Button>()->Click();  // the gift-card tab
  EXPECT_EQ(popup.currentPageIndex, 1);
  EXPECT_FALSE(popup.cashPage->activeSelf());
  EXPECT_TRUE(popup.rewardPage->activeSelf());
  EXPECT_EQ(popup.rewardTab->Find("Text")->GetComponent<engine::Text>()->color.r, PaypalPopup::kYellow.r);
  EXPECT_EQ(popup.cashTab->GetComponent<engine::Image>()->color.a, 0);
  EXPECT_EQ(popup.walletBg->localScale().x, 2);  // the gift-card page leaves the scale
  popup.OnCashClick();
  EXPECT_EQ(popup.walletBg->localScale().x, 1);
  EXPECT_EQ(popup.cashTab->Find("count")->GetComponent<engine::Text>()->color.g, PaypalPopup::kGreen.g);
}

// The card has risen by 150 after 0.6 s, the toast is out by 1.1 s, and the card is back and
// tappable by 6.7 s. The waits below are chosen around these points.
TEST_F(CashOutScreens, TappingACardLiftsItShowsOneGuidanceToastAndBringsItBack) {
  Begin("[10000,50000,100000]", "0\t12.5");
  PaypalPopup& popup = Open();
  engine::Node& card = *popup.cards[0].node;
  // Taken before the tap, since the lift moves this same position.
  const float y = card.rect().anchoredPosition.y;
  popup.TapCard(0);
  auto* button = card.GetComponent<engine::Button>();
  EXPECT_FALSE(button->interactable);
  h.StepSeconds(0.6);
  EXPECT_NEAR(card.rect().anchoredPosition.y, y + 150, 0.01);
  EXPECT_TRUE(host.toasts.empty());
  h.StepSeconds(0.5);
  EXPECT_EQ(host.toasts, std::vector<std::string>{"Almost there. Reach $100 to cash out."});
  popup.TapCard(0);  // ignored while the sequence runs
  h.StepSeconds(5.6);
  EXPECT_NEAR(card.rect().anchoredPosition.y, y, 0.01);
  EXPECT_TRUE(button->interactable);
  // Still one toast, which proves that the second tap started no sequence of its own.
  EXPECT_EQ(host.toasts.size(), 1u);

  // The other three messages.
  popup.OnRewardesClick();
  popup.TapCard(2);
  h.StepSeconds(1.1);
  EXPECT_EQ(host.toasts.back(), "Almost there. Earn 10000 Tokens to exchange Amazon Card.");
  // With the 1.1 s before it this makes 7.1 s, longer than the whole sequence. A shorter wait
  // could leave the next tap ignored.
  h.StepSeconds(6);
  // Exactly the price of the selected gift card, so the same card now gives the message for an
  // affordable one.
  profile->SetCoin(10000);
  popup.TapCard(2);
  h.StepSeconds(1.1);
  EXPECT_EQ(host.toasts.back(), "Congratulation! Fill your email to recieve this Amazon Card.");
  h.StepSeconds(6);
  popup.OnCashClick();
  profile->SetDollar(100);
  popup.TapCard(1);
  h.StepSeconds(1.1);
  EXPECT_EQ(host.toasts.back(), "Congratulation! Fill your paypal account and sumbit.");
}

TEST_F(CashOutScreens, OnlySuccessDebitsTheWalletAndEveryAnswerReleasesTheLock) {
  Begin("[10000,50000,100000]", "500\t150");
  PaypalPopup& popup = Open();
  // The request body checked below carries this type, so the test stops here if it is wrong.
  ASSERT_EQ(popup.cashOutRequestType, 3);
  popup.cards[0].input->set_text("anna@example.com");
  popup.Submit(0);
  ASSERT_EQ(web.sent.size(), 1u);
  EXPECT_NE(web.sent[0].body.find(R"("CashOutType":3,"Email":"anna@example.com")"), std::string::npos);
  EXPECT_NE(popup.lockLoadingObj, nullptr);

  // A code raised on the game's own side ends the wait without a request id, unlike the server
  // answers below, which must carry the right one.
  net->DeliverLocalCode("1001");
  EXPECT_EQ(popup.lockLoadingObj, nullptr);
  EXPECT_EQ(host.toasts.back(), "Something went wrong, error code:1001");
  EXPECT_FLOAT_EQ(profile->Dollar(), 150);

  // The answer to an upload (a success without a request id) is not the screen's.
  popup.Submit(0);
  net->Dispatch(R"({"name":"ResultCode","Code":"1005"})");
  EXPECT_FLOAT_EQ(profile->Dollar(), 150);
  EXPECT_NE(popup.lockLoadingObj, nullptr);
  // Nor is an answer to another request id.
  net->Dispatch(Answer("1005", "someone-elses-request"));
  EXPECT_FLOAT_EQ(profile->Dollar(), 150);
  net->Dispatch(Answer("1005", popup.requestId_));
  // Cash debits the limit of 100 and not the whole balance: 150 - 100 = 50.
  EXPECT_FLOAT_EQ(profile->Dollar(), 50);
  EXPECT_EQ(Count("cash"), "50");  // refreshed by the dollar-change event
  EXPECT_EQ(popup.lockLoadingObj, nullptr);
  EXPECT_EQ(host.toasts.back(),
            "The request has been submitted, please wait for 5 working days to check your mailbox!");

  // A gift card debits its price in coins.
  profile->SetCoin(60000);
  // Selects the price of 50000, so a success leaves 60000 - 50000 = 10000 coins.
  popup.SelectReward(1);
  popup.cards[2].input->set_text("anna@example.com");
  popup.Submit(2);
  net->Dispatch(Answer("1005", popup.requestId_));
  EXPECT_EQ(profile->Coin(), 10000);

  // A refusal of the screen's own request releases the lock too.
  profile->SetCoin(60000);
  popup.SelectReward(1);
  popup.Submit(2);
  net->Dispatch(Answer("1006", popup.requestId_));
  EXPECT_EQ(popup.lockLoadingObj, nullptr);
  EXPECT_EQ(profile->Coin(), 60000);

  // Once the screen is closed its handler is gone.
  const std::string last = popup.requestId_;
  const std::size_t handlers = net->HandlerCount(ResultCode::kName);
  scene->CloseCurrentPopup();
  h.StepSeconds(1);
  // Compared with the count before closing, because the server controller has a handler for the
  // same message and keeps it.
  EXPECT_EQ(net->HandlerCount(ResultCode::kName), handlers - 1);
  net->Dispatch(Answer("1005", last));
  EXPECT_EQ(profile->Coin(), 60000);
}

TEST_F(CashOutScreens, WithoutATokenTheScreenSignsInFirstAndEveryFailureReleasesTheLock) {
  Begin("[10000,50000,100000]", "500\t150");
  PaypalPopup& popup = Open();
  net->token.reset();
  net->authUrl = "https://game.test/metrix/auth";
  // The sign-in needs this key. It is static and so shared beyond this fixture; the last part of
  // the test clears it again.
  NetManager::key = "0123456789abcdefg";
  popup.cards[0].input->set_text("anna@example.com");
  const std::size_t before = web.sent.size();
  popup.Submit(0);
  ASSERT_EQ(web.sent.size(), before + 1);
  EXPECT_EQ(web.sent.back().url, net->authUrl);  // the sign-in goes first
  EXPECT_NE(popup.lockLoadingObj, nullptr);
  // Answers the oldest waiting request, which is the sign-in. The cash-out behind it is never
  // sent, yet the screen must still hear of the failure.
  web.Fail(platform::WebResponse::Result::ConnectionError);  // the sign-in failed
  EXPECT_EQ(popup.lockLoadingObj, nullptr);
  EXPECT_EQ(host.toasts.back(), "Something went wrong, error code:1000");
  EXPECT_FLOAT_EQ(profile->Dollar(), 150);

  // A sign-in that succeeds sends the request, and the screen waits for its answer.
  popup.Submit(0);
  UserData signedIn;
  signedIn.UserId = "u-1";
  // The same balances as the profile's, so that signing in has nothing to adopt and the later
  // debit can be checked against 150.
  signedIn.Coin = 500;
  signedIn.Dollar = 150;
  web.AnswerBody(Msg::Write(signedIn), "access-2");
  ASSERT_FALSE(web.sent.empty());
  // std::get throws if the last message sent is of another type, so this line also proves that the
  // cash-out followed the sign-in.
  const auto request = std::get<CashOutData>(Msg::Parse(web.sent.back().body));
  EXPECT_EQ(request.RequestId, popup.requestId_);
  EXPECT_EQ(request.Email, "anna@example.com");
  EXPECT_NE(popup.lockLoadingObj, nullptr);
  net->Dispatch(Answer("1005", popup.requestId_));
  EXPECT_EQ(popup.lockLoadingObj, nullptr);
  EXPECT_FLOAT_EQ(profile->Dollar(), 50);

  // With no way to sign in, the request fails at once instead of waiting forever.
  net->token.reset();
  NetManager::key.clear();
  // The result is checked with no frame stepped and no answer scripted, so the failure has to
  // arrive inside Submit itself.
  popup.Submit(0);
  EXPECT_EQ(popup.lockLoadingObj, nullptr);
  EXPECT_EQ(host.toasts.back(), "Something went wrong, error code:1000");
}

TEST_F(CashOutScreens, TheRecordPanelOpensAndCloses) {
  Begin("[10000,50000,100000]", "0\t0");
  PaypalPopup& popup = Open();
  EXPECT_FALSE(popup.recordPanel->activeSelf());
  popup.ShowRecords();
  EXPECT_TRUE(popup.recordPanel->activeSelf());
  // Back hides the panel node, which stays in the screen and can be shown again.
  popup.recordPanel->GetComponent<CashRecordPopup>()->OnBack();
  EXPECT_FALSE(popup.recordPanel->activeSelf());
}

TEST_F(CashOutScreens, TheNoticeShowsTheLimitsAndOnlyItsNoticeActionKeepsItClosed) {
  Begin("[10000,50000,100000]", "0\t0");
  scene->OpenPopupByName("Popups/MoneyNoticePopup", {});
  h.StepFrames(3);
  engine::Node& notice = *scene->TopPopup();
  auto text = [&](const char* path) { return notice.Find(std::string("Panel/") + path)->GetComponent<engine::Text>()->text; };
  // The dollar figure is the price over the first price, as on the cards: 50000 / 10000 = 5. The
  // 100 in the money line is the cash-out limit.
  EXPECT_EQ(text("coin1/Text"), "X10000  1$ AMAZON CARD");
  EXPECT_EQ(text("coin2/Text"), "X50000  5$ AMAZON CARD");
  EXPECT_EQ(text("coin3/Text"), "X100000  10$ AMAZON CARD");
  EXPECT_EQ(text("money1/Text"), "X100  REACH  CASH OUT LIMITATION");
  auto& popup = *notice.GetComponent<MoneyNoticePopup>();
  // Leaving by Back stores no key. Only OnNotice, on the second opening below, writes the one that
  // marks the notice as dismissed.
  popup.OnBack();
  EXPECT_FALSE(platform::Prefs().HasKey(MoneyNoticePopup::kNoticeKey));
  h.StepSeconds(1);
  scene->OpenPopupByName("Popups/MoneyNoticePopup", {});
  h.StepFrames(3);
  scene->TopPopup()->GetComponent<MoneyNoticePopup>()->OnNotice();
  EXPECT_TRUE(platform::Prefs().HasKey(MoneyNoticePopup::kNoticeKey));
}

}  // namespace
}  // namespace jollop::server
