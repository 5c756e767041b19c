#pragma once
// The level map's lives counter: the heart with the stock, "FULL" or the time to the next
// life, and the more-lives button that opens the buy-lives popup.
#include <chrono>

#include "engine/core/component.h"
#include "engine/ui.h"
#include "progress/models/lives_system.h"

namespace jollop::progress {

class BuyLivesBar : public engine::Component {
 public:
  engine::Text* valueText = nullptr;
  engine::Text* statusText = nullptr;
  engine::Image* heartImage = nullptr;
  std::string enabledHeart = "UI/Heart";
  std::string disabledHeart = "UI/Heart";  // drawn greyed out

  // "{0:D2}:{1:D2}" of the span's minutes and seconds components.
  static std::string CountdownText(std::chrono::seconds span);
  void OpenBuyLives();

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void ShowFinished(int lives);
  void ShowHeart(int lives);
  LivesSystem* lives_ = nullptr;
  LivesSystem::SubscriptionId subscription_ = 0;
};

// The counter's layout under `parent` at `pos` ("LivesBar").
void BuildBuyLivesBar(engine::Node& parent, engine::Vec2 pos);

}  // namespace jollop::progress
