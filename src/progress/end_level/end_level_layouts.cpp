/*
 * Registers the prefab builders for the popups around the end of a level: win, lose, rewards,
 * notices and the booster shop. Each builder makes a framed panel with a localised title, adds the
 * popup component to the root, and stores pointers to the texts, images and buttons in that
 * component's fields. The components fill in the values later through those pointers, so a field
 * and the widget assigned to it have to change together. Frame, CaptionButton, Sparkle and
 * RewardLayout hold the shared parts.
 */
#include "progress/end_level/end_level_layouts.h"

#include <string>

#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "framework/widgets/orra_text.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/end_level/lose_popup.h"
#include "progress/end_level/notice_popups.h"
#include "progress/end_level/reward_popups.h"
#include "progress/scenes/screen_parts.h"
#include "progress/shop/buy_boosters_popup.h"
#include "screens/ui_kit.h"
#include "services/ads/button_ads.h"

namespace jollop::progress {
namespace {

namespace key = data::text_key;

// The frame with its localised title; returns the panel.
engine::Node& Frame(engine::Node& root, engine::Vec2 size, std::string_view titleKey) {
  // The frame is made with an empty title because the caption is set from the key just below.
  engine::Node& panel = ui::PopupFrame(root, size, "");
  if (engine::Node* title = root.Find("Panel/Ribbon/Title")) {
    auto* t = title->GetComponent<engine::Text>();
    Localise(*t, titleKey);
    t->fontSize = 56;  // the longer titles ("Level complete!") stay on one line
    t->bestFit = true;
  }
  return panel;
}

// Creates the button without a caption and then localises its label from labelKey, with bestFit
// for translations of different lengths. It returns the button so that callers can chain the click
// listener onto the call.
AnimatedButton& CaptionButton(engine::Node& panel, const std::string& name, std::string_view labelKey, engine::Vec2 pos,
                              engine::Vec2 size, const std::string& colour) {
  AnimatedButton& b = ui::Button(panel, name, "", pos, size, colour);
  LocaliseLabel(b, labelKey);
  if (engine::Node* label = b.node().Find("Label")) label->GetComponent<engine::Text>()->bestFit = true;
  return b;
}

// Adds a small spawn effect as a child of the given node, set to play when enabled. A caller that
// wants to choose the moment itself turns playOnEnable off again, as the shop does.
engine::ParticleEffect& Sparkle(engine::Node& on, engine::Color colour) {
  engine::Node& n = engine::CreateUINode(on, "Sparkle", {10, 10});
  auto& fx = n.AddComponent<engine::ParticleEffect>();
  fx.effect = "Spawn";
  fx.color = colour;
  fx.duration = 0.6f;
  fx.lifetime = 0.6f;
  fx.playOnEnable = true;
  return fx;
}

// Lays out the win popup. The texts start blank here; WinPopup::Setup writes the level, score and
// coins, and Celebrate animates the stars and the score.
void RegisterWin(engine::Resources& res) {
  res.RegisterPrefab("Popups/WinPopup", [](engine::Node& root) {
    const engine::Vec2 size{900, 1240};
    engine::Node& panel = Frame(root, size, key::kWinTitle);
    auto& popup = root.AddComponent<WinPopup>();
    // Indexed by star from left to right. The middle star stands 40 higher (370 against 330) and
    // is 50 larger (250 against 200) than its neighbours.
    const float starX[3] = {-230, 0, 230}, starY[3] = {330, 370, 330}, starSize[3] = {200, 250, 200};
    for (int i = 0; i < 3; ++i) {
      engine::Node& star = ui::Image(panel, "Star" + std::to_string(i + 1), "UI/StarFilled", {starSize[i], starSize[i]},
                                     {starX[i], starY[i]});
      // The index has to follow the left-to-right order, because WinPopup darkens from the right:
      // with two stars won, only index 2 gets the empty sprite.
      popup.stars[static_cast<std::size_t>(i)] = star.GetComponent<engine::Image>();
      // The order is coloured, then white, as the field expects. Both effects are children of
      // their star, and WinPopup::SetStars switches them off for a star that was not won.
      popup.starEffects[static_cast<std::size_t>(i)] = {&Sparkle(star, {1, 0.85f, 0.3f, 1}), &Sparkle(star, engine::Color::White())};
    }
    engine::Node& confetti = engine::CreateUINode(panel, "Confetti", {10, 10});
    confetti.rect().anchoredPosition = {0, 360};
    // Placed close to the middle star. WinPopup::Celebrate plays it once the last star won has
    // popped in.
    popup.confetti = &confetti.AddComponent<engine::ParticleEffect>();
    popup.confetti->effect = "ColorBomb";
    popup.confetti->color = {1, 0.6f, 0.8f, 1};
    popup.confetti->duration = 0.8f;
    popup.confetti->lifetime = 1.0f;
    popup.levelText = &ui::Text(panel, "LevelText", {0, 175}, {700, 80}, 56);
    LocalText(panel, "ScoreTitle", key::kScore, {-150, 70}, {300, 70}, 46, ui::kPanelInk).alignment = 5;
    popup.scoreText = &ui::Text(panel, "ScoreText", {170, 70}, {300, 80}, 60);
    popup.scoreText->alignment = 3;
    // The score can have many digits, so the text may shrink to stay in its 300 wide box.
    popup.scoreText->bestFit = true;
    engine::Node& coins = ui::Image(panel, "CoinRow", "UI/PanelInner", {520, 130}, {0, -60});
    ui::Image(coins, "Icon", "UI/Coin", {110, 110}, {-170, 0});
    popup.coinText = &ui::Text(coins, "CoinText", {50, 2}, {340, 100}, 64);
    popup.coinText->bestFit = true;
    // Gets no listener here: WinPopup::OnStart gives it the action to run when the video is
    // finished, and ties it to the choice shared with the collect button.
    popup.adsButton = &AdsButton(panel, "AdsButton", key::kDouble, {0, -240}, {540, 165});
    // The listener holds the popup by reference. That works because the component sits on the root
    // of the tree that also contains this button.
    CaptionButton(panel, "ReplayButton", key::kReplay, {-210, -440}, {330, 140}, "Orange")
        .onClick.AddListener([&popup] { popup.OnReplayButtonPressed(); });
    CaptionButton(panel, "CollectButton", key::kCollect, {190, -440}, {370, 140}, "Blue")
        .onClick.AddListener([&popup] { popup.OnCollectButtonPressed(); });
  });
}

// Lays out the lose popup with two alternative offers, extra moves or extra time, of which
// LosePopup receives both nodes and both amount texts.
void RegisterLose(engine::Resources& res) {
  res.RegisterPrefab("Popups/LosePopup", [](engine::Node& root) {
    const engine::Vec2 size{900, 1080};
    engine::Node& panel = Frame(root, size, key::kLoseOutOfMoves);
    auto& popup = root.AddComponent<LosePopup>();
    // Frame has already put the out-of-moves title here; the popup keeps the text as well. The
    // lookup is not checked, so the path has to match the nodes that ui::PopupFrame creates.
    popup.titleText = root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>();
    popup.titleText->bestFit = true;
    // What the player was short of: the first goal not reached, its icon and what is left.
    engine::Node& missing = engine::CreateUINode(panel, "Missing", {600, 120});
    missing.rect().anchoredPosition = {0, 315};
    popup.missingIcon = ui::Image(missing, "Icon", "", {110, 110}, {-190, 0}).GetComponent<engine::Image>();
    popup.missingText = &ui::Text(missing, "Text", {60, 0}, {380, 100}, 56, "", ui::kPanelInk);
    popup.missingItem = &missing;
    // The row has no icon or text yet, so it stays hidden until something is filled in and the
    // node is activated.
    missing.SetActive(false);
    LocalText(panel, "Message", key::kLoseMessage, {0, 185}, {660, 110}, 44, ui::kPanelInk);
    // Builds one offer row and returns its node. The amount text goes out through the pointer
    // reference, so each call below fills the popup's own field directly.
    auto offer = [&panel](const std::string& name, const std::string& icon, engine::Text*& text) -> engine::Node& {
      engine::Node& item = ui::Image(panel, name, "UI/PanelInner", {600, 160}, {0, 30});
      ui::Image(item, "Icon", icon, {120, 120}, {-200, 0}).GetComponent<engine::Image>()->color = ui::kPanelInk;
      text = &ui::Text(item, "Amount", {60, 2}, {420, 120}, 50);
      text->bestFit = true;
      return item;
    };
    // Both rows are built at the same position, {0, 30}, and would cover each other if they were
    // active together.
    popup.moveItem = &offer("MoveItem", "UI/Icon_Moves", popup.moveItemText);
    popup.timeItem = &offer("TimeItem", "UI/Icon_Clock", popup.timeItemText);
    popup.adsButton = &AdsButton(panel, "AdsButton", key::kContinue, {0, -165}, {560, 170});
    CaptionButton(panel, "ReplayButton", key::kReplay, {0, -370}, {420, 140}, "Orange")
        .onClick.AddListener([&popup] { popup.OnReplayButtonPressed(); });
    // The badge takes the same size as the frame, so both calls use the one constant and stay in
    // step when it changes.
    ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.OnCloseButtonPressed(); });
  });
}

// The dollar and coin offers share one layout: the reward's icon and amount, a line, the
// video button and a decline button.
template <typename T>
T& RewardLayout(engine::Node& root, std::string_view titleKey, const std::string& icon, std::string_view messageKey,
                std::string_view adsKey, std::string_view declineKey, engine::Text*& amount) {
  // T has to offer an adsButton field and an OnDeclineButtonPressed method. The amount text is
  // handed back through a reference because each popup keeps it under a different field name.
  const engine::Vec2 size{900, 1120};
  engine::Node& panel = Frame(root, size, titleKey);
  auto& popup = root.AddComponent<T>();
  ui::Image(panel, "Icon", icon, {220, 220}, {0, 270});
  amount = &ui::Text(panel, "Amount", {0, 110}, {600, 120}, 90);
  amount->bestFit = true;
  LocalText(panel, "Message", messageKey, {0, -5}, {640, 110}, 40, ui::kPanelInk);
  popup.adsButton = &AdsButton(panel, "AdsButton", adsKey, {0, -170}, {540, 165});
  CaptionButton(panel, "DeclineButton", declineKey, {0, -350}, {420, 130}, "Grey")
      .onClick.AddListener([&popup] { popup.OnDeclineButtonPressed(); });
  return popup;
}

void RegisterRewards(engine::Resources& res) {
  res.RegisterPrefab("Popups/DollarPopup", [](engine::Node& root) {
    // A local takes the pointer first, since the popup that owns the field exists only once
    // RewardLayout has returned.
    engine::Text* amount = nullptr;
    auto& p = RewardLayout<DollarPopup>(root, key::kDollarTitle, "UI/Dollar", key::kDollarMessage, key::kClaim, key::kNoThanks, amount);
    p.dollarText = amount;
  });
  res.RegisterPrefab("Popups/CoinPopup", [](engine::Node& root) {
    engine::Text* amount = nullptr;
    // The title key is passed a second time just to fill the message parameter; that line is
    // hidden below.
    auto& p = RewardLayout<CoinPopup>(root, key::kCoinPopupTitle, "UI/Coin", key::kCoinPopupTitle, key::kDouble, key::kCollect, amount);
    p.coinText = amount;
    // The coin offer has no message line of its own.
    if (engine::Node* m = root.Find("Panel/Message")) m->SetActive(false);
  });
  // Does not use RewardLayout, as this offer has no amount and no decline button; the close badge
  // simply closes it.
  res.RegisterPrefab("Popups/PassLevelPopup", [](engine::Node& root) {
    const engine::Vec2 size{900, 860};
    engine::Node& panel = Frame(root, size, key::kPassLevelTitle);
    auto& popup = root.AddComponent<PassLevelPopup>();
    ui::Image(panel, "Icon", "UI/StarFilled", {200, 200}, {0, 190});
    LocalText(panel, "Message", key::kPassLevelMessage, {0, 20}, {660, 140}, 44, ui::kPanelInk);
    popup.adsButton = &AdsButton(panel, "AdsButton", key::kHudPassLevel, {0, -190}, {540, 170});
    ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.Close(); });
  });
}

void RegisterNotices(engine::Resources& res) {
  res.RegisterPrefab("Popups/BoosterAwardPopup", [](engine::Node& root) {
    engine::Node& panel = Frame(root, {900, 640}, key::kBoosterAwardTitle);
    // Replaces the 56 that Frame sets for every title.
    root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>()->fontSize = 72;
    root.AddComponent<BoosterAwardPopup>();
    // The message on a purple band, in white: the notice reads at a glance.
    engine::Node& band = ui::Image(panel, "Band", "UI/Button_Purple", {720, 200}, {0, 30});
    LocalText(band, "Message", key::kBoosterAwardMessage, {0, 6}, {640, 160}, 48, ui::kCaption);
    const char* icons[] = {"Game/HorizontalBomb", "Game/VerticalBomb", "Game/Dynamite", "Game/ColorBomb"};
    // Centres four icons around the middle: (i - 1.5) * 150 gives -225, -75, 75 and 225, which
    // leaves 30 between icons 120 wide. Another number of icons needs another offset than 1.5.
    for (int i = 0; i < 4; ++i)
      ui::Image(panel, std::string("Booster") + std::to_string(i), icons[i], {120, 120}, {(i - 1.5f) * 150, -170});
  });
  res.RegisterPrefab("Popups/RegenLevelPopup", [](engine::Node& root) {
    // The ribbon carries the growing dots; the panel shows the board being shuffled.
    engine::Node& panel = Frame(root, {900, 520}, key::kRegenLevel1);
    auto& popup = root.AddComponent<RegenLevelPopup>();
    popup.text = root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>();
    // The popup writes this title itself, so an OrraText on the same node is removed if there is
    // one. Frame localised the title before, which is why this comes after it.
    if (auto* label = popup.text->node().GetComponent<framework::OrraText>()) popup.text->node().host().Destroy(*label);
    popup.text->alignment = 3;  // the growing dots do not move the words
    popup.text->fontSize = 40;
    popup.text->node().rect().sizeDelta = {580, 120};
    popup.text->node().rect().anchoredPosition = {20, 22};
    const char* blocks[] = {"Game/Block1", "Game/Block2", "Game/Block3", "Game/Block4"};
    // The same centring with a step of 140: the blocks stand at -210, -70, 70 and 210, again 30
    // apart at a width of 110.
    for (int i = 0; i < 4; ++i)
      ui::Image(panel, std::string("Block") + std::to_string(i), blocks[i], {110, 110}, {(i - 1.5f) * 140, -60});
  });
}

void RegisterShop(engine::Resources& res) {
  res.RegisterPrefab("Popups/BuyBoostersPopup", [](engine::Node& root) {
    const engine::Vec2 size{900, 1180};
    engine::Node& panel = Frame(root, size, key::kShopTitle);
    auto& popup = root.AddComponent<BuyBoostersPopup>();
    // The same sprites in the same order as the icons of the booster award popup; the image below
    // starts on the first of them.
    popup.boosterSprites = {"Game/HorizontalBomb", "Game/VerticalBomb", "Game/Dynamite", "Game/ColorBomb"};
    engine::Node& image = ui::Image(panel, "BoosterImage", "Game/HorizontalBomb", {230, 230}, {0, 290});
    popup.boosterImage = image.GetComponent<engine::Image>();
    popup.coinParticles = &Sparkle(image, {1, 0.85f, 0.3f, 1});
    // Sparkle turns this on. Here it is off, so that opening the shop does not set off the coin
    // effect; the popup holds the pointer to play it.
    popup.coinParticles->playOnEnable = false;
    popup.boosterName = &ui::Text(panel, "Name", {0, 130}, {760, 80}, 60);
    popup.boosterDescription = &ui::Text(panel, "Description", {0, 30}, {640, 120}, 38);
    popup.amountText = &ui::Text(panel, "Amount", {0, -80}, {300, 80}, 64);
    AnimatedButton& buy = ui::Button(panel, "BuyButton", "", {-205, -270}, {380, 160}, "Green");
    // This button shows a coin and a price in place of a caption, so its empty label is hidden and
    // no text key is needed.
    if (engine::Node* label = buy.node().Find("Label")) label->SetActive(false);
    ui::Image(buy.node(), "Coin", "UI/Coin", {90, 90}, {-110, 6});
    popup.costText = &ui::Text(buy.node(), "Cost", {40, 6}, {220, 100}, 60, "", ui::kCaption);
    popup.buyButtonNode = &buy.node();
    popup.buyButtonImage = buy.node().GetComponent<engine::Image>();
    buy.onClick.AddListener([&popup] { popup.OnBuyButtonPressed(); });
    // Only the button is stored here; unlike the buy button, it gets no listener in this layout.
    popup.adsButton = &AdsButton(panel, "AdsButton", key::kFree, {205, -270}, {380, 160});
    engine::Node& balance = ui::Image(panel, "Balance", "UI/PanelInner", {360, 100}, {0, -450});
    ui::Image(balance, "Icon", "UI/Coin", {80, 80}, {-120, 0});
    popup.numCoinsText = &ui::Text(balance, "Coins", {40, 2}, {240, 80}, 48);
    ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.Close(); });
  });
}

}  // namespace

// Has no guard against a second run; RegisterBoardPopups checks for that before it calls this. The
// five calls register different names, so their order does not matter.
void RegisterEndLevelPopups(engine::Resources& res) {
  RegisterWin(res);
  RegisterLose(res);
  RegisterRewards(res);
  RegisterNotices(res);
  RegisterShop(res);
}

}  // namespace jollop::progress
