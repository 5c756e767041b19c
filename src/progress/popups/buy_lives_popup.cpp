/*
 * Shows the stock of lives with its countdown and refills it when the video button reports back.
 * OnStart hooks up the refill and subscribes to the lives system, whose callbacks then drive the
 * bar, the timer line and the state of the button. Where no lives system exists, the popup works
 * on the stored number alone and the timer stays hidden.
 */
#include "progress/popups/buy_lives_popup.h"

#include <algorithm>

#include <fmt/format.h>

#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "platform/platform.h"
#include "framework/audio/sound_manager.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/scenes/screen_parts.h"
#include "screens/ui_kit.h"

namespace jollop::progress {
namespace {
constexpr int kFullLives = 5;
}

void BuyLivesPopup::OnStart() {
  Popup::OnStart();
  // Refill is passed as a callback, so lives are granted when the video button calls it and not
  // directly by the click.
  if (refillButton) refillButton->Init([this] { Refill(); });
  lives_ = PuzzleMatchManager::instance ? PuzzleMatchManager::instance->livesSystem : nullptr;
  const int lives = platform::Prefs().GetInt(LivesSystem::kNumLivesKey, 0);
  // The configured limit decides whether a refill is offered; the constant is the fallback for it.
  const int maxLives = lives_ ? lives_->Config().maxLives : kFullLives;
  if (lives_)
    subscription_ = lives_->Subscribe([this](LivesSystem::TimeSpan span, int n) {
                                        UpdateDisplay(n);
                                        UpdateTimer(span, n);
                                      },
                                      [this](int n) {
                                        UpdateDisplay(n);
                                        const int max = lives_ ? lives_->Config().maxLives : kFullLives;
                                        SetRefillInteractable(n < max);
                                      });
  // The button is touched here only for a full stock; otherwise it keeps the state the template
  // gave it.
  if (lives >= maxLives) SetRefillInteractable(false);
  UpdateDisplay(lives);
}

void BuyLivesPopup::OnDestroy() {
  // The same guard as in the lives bar: the system may have been destroyed with its manager, so
  // the pointer is compared before it is used.
  if (lives_ && PuzzleMatchManager::instance && PuzzleMatchManager::instance->livesSystem == lives_)
    lives_->Unsubscribe(subscription_);
}

void BuyLivesPopup::UpdateDisplay(int lives) {
  // The clamp keeps the text and the slider in range: 7 lives show as full, -1 as 0, and 3 give
  // "3\5" with the slider at 0.6.
  const int shown = std::clamp(lives, 0, kFullLives);
  if (livesText)
    livesText->text = shown == kFullLives ? data::LTLocalization::GetText(data::text_key::kLivesFullPopup)
                                          : std::to_string(shown) + "\\" + std::to_string(kFullLives);
  if (slider) slider->set_value(static_cast<float>(shown) / kFullLives);
}

void BuyLivesPopup::UpdateTimer(std::chrono::seconds toNextLife, int lives) {
  if (!timerText) return;
  const int maxLives = lives_ ? lives_->Config().maxLives : kFullLives;
  // A full stock or a span that has run out hides the line and leaves its old text in place,
  // unseen.
  const bool counting = lives < maxLives && toNextLife.count() > 0;
  timerText->node().SetActive(counting);
  if (!counting) return;
  const long long perLife = lives_ ? lives_->Config().timeToNextLife : 0;
  // The life now being counted needs the remaining time and each further missing one a whole
  // interval. With 2 of 5 lives, 754 seconds left and 1800 per life, that is 754 + 1800 * 2 = 4354
  // seconds, shown as 1:12:34.
  const long long toFull = toNextLife.count() + perLife * std::max(0, maxLives - lives - 1);
  auto clock = [](long long s) {
    // Hours appear from 3600 seconds on: 3599 gives 59:59 and 3600 gives 1:00:00.
    return s >= 3600 ? fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60) : fmt::format("{:02}:{:02}", s / 60, s % 60);
  };
  std::string line = data::LTLocalization::GetText(data::text_key::kLivesNextLife) + " " + clock(toNextLife.count());
  // When one life is missing both times are equal, so the second half of the line would repeat the
  // first and is left out.
  if (toFull > toNextLife.count())
    line += "   " + data::LTLocalization::GetText(data::text_key::kBuyLivesFullIn, {clock(toFull)});
  timerText->text = line;
}

void BuyLivesPopup::Refill() {
  // With a lives system the refill goes through it; the direct write covers a scene that has none.
  if (lives_) lives_->RefillLives();
  else platform::Prefs().SetInt(LivesSystem::kNumLivesKey, kFullLives);
  if (lifeParticles) lifeParticles->Play();
  if (auto* sounds = framework::SoundManager::Instance()) sounds->PlaySound("BuyPopButton");
  // A second refill is blocked until a finishing callback reports a stock below the limit.
  SetRefillInteractable(false);
}

void BuyLivesPopup::SetRefillInteractable(bool value) {
  if (!refill) return;
  refill->interactable = value;
  // The sprite changes together with the flag, so a disabled button also looks disabled.
  if (auto* image = refill->node().GetComponent<engine::Image>()) image->sprite = value ? "UI/Button_Green" : "UI/Button_Grey";
}

void RegisterBuyLivesPopup(engine::Resources& res) {
  res.RegisterPrefab("Popups/BuyLivesPopup", [](engine::Node& root) {
    const engine::Vec2 size{900, 1000};
    engine::Node& panel = ui::PopupFrame(root, size, "");
    Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), data::text_key::kBuyLivesTitle);
    auto& popup = root.AddComponent<BuyLivesPopup>();
    engine::Node& heart = ui::Image(panel, "Heart", "UI/Heart", {260, 260}, {0, 210});
    popup.lifeParticles = &heart.AddComponent<engine::ParticleEffect>();
    popup.lifeParticles->effect = "Spawn";
    popup.lifeParticles->color = {1, 0.45f, 0.55f, 1};
    engine::Node& track = ui::Image(panel, "LivesSlider", "UI/BarBack", {640, 90}, {0, 20});
    engine::Node& fill = ui::Image(track, "Fill", "UI/BarFill", {640, 90});
    fill.StretchToParent();
    auto& slider = track.AddComponent<engine::Slider>();
    // The slider serves as a progress bar, so the player must not be able to drag it.
    slider.interactable = false;
    slider.fillRect = &fill;
    popup.slider = &slider;
    popup.livesText = &ui::Text(track, "LivesText", {0, 2}, {400, 80}, 54, "", ui::kCaption);
    popup.timerText = &ui::Text(panel, "Timer", {0, -62}, {660, 60}, 38, "", ui::kPanelInk);
    // Hidden until UpdateTimer receives a running countdown.
    popup.timerText->node().SetActive(false);
    LocalText(panel, "Message", data::text_key::kBuyLivesMessage, {0, -160}, {720, 110}, 44, ui::kPanelInk);
    // The refill plays a rewarded video: a plain button for the video button to listen to,
    // with the "notice" text it counts the loading seconds on.
    engine::Node& refill = ui::Image(panel, "RefillButton", "UI/Button_Green", {480, 170}, {0, -320}, true);
    ui::Image(refill, "Icon", "UI/Icon_Play", {90, 90}, {-150, 6});
    Localise(ui::Text(refill, "Label", {40, 6}, {330, 130}, 64, "", ui::kCaption), data::text_key::kBuyLivesRefill);
    ui::Text(refill, "notice", {40, 6}, {330, 130}, 44, "", ui::kCaption).node().SetActive(false);
    // Both components sit on one node: SetRefillInteractable switches the plain button, while the
    // video button carries the Refill callback.
    popup.refill = &refill.AddComponent<engine::Button>();
    popup.refillButton = &refill.AddComponent<services::ButtonAds>();
    ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.Close(); });
  });
}

}  // namespace jollop::progress
