#pragma once
// What the player sees of the stand-in ad network: a full-screen advert over the game while
// an interstitial or a rewarded video is showing, with its countdown, a progress bar and a
// close button (closing a rewarded video early forfeits the reward), and the banner strip at
// the bottom of the screen while the banner is visible. Drawn by the engine's UI, so every
// front-end shows it and touches reach its close button through the real routing.
#include <string>

#include "engine/core/component.h"
#include "engine/core/node_handle.h"

namespace jollop::engine {
class Image;
class Node;
class Text;
}  // namespace jollop::engine

namespace jollop::platform::sim {
class SimAdNetwork;
}

namespace jollop::services {

class AdvertView : public engine::Component {
 public:
  static constexpr const char* kAdvertName = "StandInAdvert";
  static constexpr const char* kBannerName = "StandInBanner";
  // Above every game canvas and the scene fade.
  static constexpr int kSortingOrder = 40000;

  explicit AdvertView(platform::sim::SimAdNetwork* network = nullptr, std::string bannerUnit = {})
      : network_(network), bannerUnit_(std::move(bannerUnit)) {}

  // The countdown as the player reads it: whole seconds left, rounded up.
  static int SecondsLeft(double remaining);

  bool advertShown() const;
  bool bannerShown() const;

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  void BuildAdvert();
  void BuildBanner();
  void ShowAdvert();

  platform::sim::SimAdNetwork* network_;
  std::string bannerUnit_;
  engine::NodeHandle advert_;
  engine::NodeHandle banner_;
  engine::Text* kind_ = nullptr;
  engine::Text* countdown_ = nullptr;
  engine::Text* tagline_ = nullptr;
  engine::Text* closeLabel_ = nullptr;
  engine::Text* bannerText_ = nullptr;
  engine::Image* progress_ = nullptr;
  bool showing_ = false;
  int shownSeconds_ = -1;
};

}  // namespace jollop::services
