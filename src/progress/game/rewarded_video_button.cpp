/*
 * Ties a button press to a reward: creation hooks Play to the node's AnimatedButton, and Init
 * supplies the callback, looked up only at press time, so Init may come after creation.
 */
#include "progress/game/rewarded_video_button.h"

#include "engine/node.h"
#include "platform/log.h"
#include "progress/popup.h"

namespace jollop::progress {

void RewardedVideoButton::OnCreate() {
  button_ = node().GetComponent<AnimatedButton>();
  if (button_) button_->onClick.AddListener([this] { Play(); });
}

void RewardedVideoButton::Init(std::function<void()> adsFinishCallback) { finished_ = std::move(adsFinishCallback); }

bool RewardedVideoButton::interactable() const { return button_ && button_->interactable; }

// Without an AnimatedButton the image still fades, but interactable() stays false.
void RewardedVideoButton::set_interactable(bool value) {
  if (button_) button_->interactable = value;
  if (auto* image = node().GetComponent<engine::Image>()) image->color.a = value ? 1.0f : 0.5f;
}

void RewardedVideoButton::Play() {
  platform::LogInfo("rewarded video watched (stand-in ad network)");
  if (finished_) finished_();
}

}  // namespace jollop::progress
