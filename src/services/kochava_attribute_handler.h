#pragma once
// The attribution handler: learns once through which ad network the game was installed,
// which decides whether the cash features are shown, and reports the level milestones.
#include <string>

#include "engine/core/component.h"
#include "platform/attribution.h"

namespace jollop::services {

class KochavaAttributeHandler : public engine::Component {
 public:
  static constexpr const char* kNetworkKey = "kc_network_key";
  static constexpr const char* kOrganic = "FREE";
  static constexpr const char* kEventName = "Jollop Level Complete";
  // Attribution texts of this length or shorter carry no network.
  static constexpr std::size_t kShortTextLength = 50;
  // Set while the component exists.
  static KochavaAttributeHandler* Instance();

  // True when the install came from a paid network or the remote cash switch is on.
  static bool HaveCashOut();
  bool FromPromotion() const { return network != kOrganic; }

  void AttributeCallback();
  // The milestone events (Achievement, AdView, LevelComplete) for `level`, each level's sent
  // once per install: a replay of the level sends nothing again.
  void TrackingLevelCompleteEvent5(int level);
  void TrackingLevelCompleteEvent10(int level);
  void TrackingLevelCompleteEvent15(int level);
  // The won level's milestone: 20, 50 and 100 send theirs (once), other levels nothing.
  // True when an event was sent.
  bool TrackLevelMilestone(int level);
  // The preference that records that a milestone was sent.
  static std::string MilestoneKey(int level);

  std::string network = kOrganic;

 private:
  bool SendMilestoneOnce(platform::AttributionEventType type, int level);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

}  // namespace jollop::services
