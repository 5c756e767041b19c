#pragma once
// The rewarded-video button as the popups of this part use it: Init(onFinished) binds the
// reward; a press plays a video and, once it has been watched to the end, calls the reward.
// This stand-in completes every video at once, until the ads facade takes its place.
#include <functional>

#include "engine/component.h"

namespace jollop::progress {

class AnimatedButton;

class RewardedVideoButton : public engine::Component {
 public:
  void Init(std::function<void()> adsFinishCallback);
  bool interactable() const;
  void set_interactable(bool value);

 protected:
  void OnCreate() override;

 private:
  void Play();
  std::function<void()> finished_;
  AnimatedButton* button_ = nullptr;
};

}  // namespace jollop::progress
