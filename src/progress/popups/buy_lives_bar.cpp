/*
 * Shows the stock of lives and keeps it current while the lives system counts down. OnStart draws
 * the stored number first, then subscribes: countdown ticks rewrite the status text, and the
 * finishing callback restores the number or the full text. Without a manager the bar stays at the
 * stored number.
 */
#include "progress/popups/buy_lives_bar.h"

#include <fmt/format.h>

#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "platform/platform.h"
#include "screens/base_scene.h"
#include "progress/game/puzzle_match_manager.h"
#include "screens/popup.h"
#include "screens/ui_kit.h"

namespace jollop::progress {
namespace {

// The widgets treat 5 as a full stock.
constexpr int kFullLives = 5;

int StoredLives() { return platform::Prefs().GetInt(LivesSystem::kNumLivesKey, 0); }

}  // namespace

// Negative spans show as 00:00. Hours are dropped, because the minutes wrap at 60: 3725 seconds
// gives 02:05.
std::string BuyLivesBar::CountdownText(std::chrono::seconds span) {
  const long long total = std::max<long long>(span.count(), 0);
  return fmt::format("{:02}:{:02}", (total / 60) % 60, total % 60);
}

void BuyLivesBar::OnStart() {
  const int lives = StoredLives();
  if (valueText) valueText->text = std::to_string(lives);
  if (statusText)
    statusText->text = lives == kFullLives ? data::LTLocalization::GetText(data::text_key::kLivesFullBar) : std::to_string(lives);
  ShowHeart(lives);
  lives_ = PuzzleMatchManager::instance ? PuzzleMatchManager::instance->livesSystem : nullptr;
  if (!lives_) return;
  // A tick leaves the number on the heart as it was; ShowFinished is what updates it. The
  // callbacks capture this bar, so the subscription must end before the bar does.
  subscription_ = lives_->Subscribe(
      [this](LivesSystem::TimeSpan span, int lives) {
        if (statusText) statusText->text = CountdownText(span);
        ShowHeart(lives);
      },
      [this](int lives) { ShowFinished(lives); });
}

void BuyLivesBar::OnDestroy() {
  // The pointer doesn't own the lives system, which may have gone with its manager. It is used
  // again only if the current manager still holds the same system.
  if (lives_ && PuzzleMatchManager::instance && PuzzleMatchManager::instance->livesSystem == lives_)
    lives_->Unsubscribe(subscription_);
}

void BuyLivesBar::ShowFinished(int lives) {
  if (statusText)
    statusText->text = lives == kFullLives ? data::LTLocalization::GetText(data::text_key::kLivesFullBar) : std::to_string(lives);
  if (valueText) valueText->text = std::to_string(lives);
  ShowHeart(lives);
}

void BuyLivesBar::ShowHeart(int lives) {
  if (!heartImage) return;
  // Both sprite names start out the same, so by default the grey tint alone marks an empty stock.
  heartImage->sprite = lives == 0 ? disabledHeart : enabledHeart;
  heartImage->color = lives == 0 ? engine::Color{0.55f, 0.55f, 0.6f, 1} : engine::Color::White();
}

void BuyLivesBar::OpenBuyLives() {
  if (BaseScene* scene = node().GetComponentInParent<BaseScene>()) {
    scene->OpenPopup<Popup>("Popups/BuyLivesPopup");
    return;
  }
  // The bar sits on the scene's canvas; the controller is a root of its own.
  if (engine::Node* n = host().Find("LevelScene"))
    if (auto* scene = n->GetComponent<BaseScene>()) scene->OpenPopup<Popup>("Popups/BuyLivesPopup");
}

void BuildBuyLivesBar(engine::Node& parent, engine::Vec2 pos) {
  engine::Node& bar = ui::Image(parent, "LivesBar", "UI/PanelInner", {380, 120}, pos);
  engine::Node& heart = ui::Image(bar, "Heart", "UI/Heart", {140, 140}, {-150, 0});
  auto& lives = bar.AddComponent<BuyLivesBar>();
  lives.heartImage = heart.GetComponent<engine::Image>();
  // The 5 is a placeholder until OnStart writes the stored number.
  lives.valueText = &ui::Text(heart, "Value", {0, 4}, {110, 90}, 60, "5", ui::kCaption);
  lives.statusText = &ui::Text(bar, "Status", {10, 2}, {200, 90}, 54, "");
  AnimatedButton& more = ui::IconButton(bar, "MoreLivesButton", "UI/Plus", {170, 0}, 100, "Green");
  // The lambda refers to the component on the bar that is also the button's parent node.
  more.onClick.AddListener([&lives] { lives.OpenBuyLives(); });
}

}  // namespace jollop::progress
