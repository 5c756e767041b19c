#pragma once
// The buy-lives popup: the stock as a bar and a text, a refill for a rewarded video, and a
// close button. It stays open after the refill.
#include <chrono>

#include "engine/anim/animation.h"
#include "engine/core/resources.h"
#include "engine/ui.h"
#include "services/ads/button_ads.h"
#include "progress/models/lives_system.h"
#include "screens/popup.h"

namespace jollop::progress {

class BuyLivesPopup : public Popup {
 public:
  services::ButtonAds* refillButton = nullptr;
  engine::Button* refill = nullptr;  // the refill button the video button sits on
  engine::Slider* slider = nullptr;
  engine::Text* livesText = nullptr;
  // "Next life in 12:34  Full in 1:02:34" while the stock is not full.
  engine::Text* timerText = nullptr;
  engine::ParticleEffect* lifeParticles = nullptr;

  // "Full" at 5, else "N\5"; the slider at min(lives, 5) / 5.
  void UpdateDisplay(int lives);
  // The countdown line from the time to the next life and the stock now.
  void UpdateTimer(std::chrono::seconds toNextLife, int lives);
  void Refill();
  void SetRefillInteractable(bool value);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  LivesSystem* lives_ = nullptr;
  LivesSystem::SubscriptionId subscription_ = 0;
};

void RegisterBuyLivesPopup(engine::Resources& resources);

}  // namespace jollop::progress
