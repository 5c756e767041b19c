/*
 * Decides from the attribution result whether the install counts as promoted, and sends level
 * milestones to the same service. The network kept in preferences is restored on creation, then a
 * change handler waits for the first non-empty result, which settles the question and removes the
 * handler. HaveCashOut combines that answer with the remote switch. Milestones take a separate
 * path, where a preference per level stops a second send.
 */
#include "services/kochava_attribute_handler.h"

#include <nlohmann/json.hpp>

#include "data/tables/game_data.h"
#include "engine/core/instances.h"
#include "platform/attribution.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "services/plugin_manager.h"

namespace jollop::services {
namespace {
KochavaAttributeHandler* g_instance = nullptr;
engine::InstanceReset g_reset([] { g_instance = nullptr; });

// Returns true once the event has been handed to the service, which is what allows the milestone
// to be marked as sent. An unreadable profile does not stop the event; it goes out with a dollar
// value of 0.
bool SendLevelEvent(platform::AttributionEventType type, int level) {
  platform::Attribution* sdk = platform::Current().attribution;
  if (!sdk) {
    platform::LogWarning("attribution: no attribution service; the level event is not sent");
    return false;
  }
  double dollar = 0;
  try {
    dollar = data::GameData::Instance().MainProfile().Dollar();
  } catch (const std::exception& e) {
    platform::LogWarning(std::string("attribution: no profile for the dollar value: ") + e.what());
  }
  platform::AttributionEvent event;
  event.type = type;
  event.name = KochavaAttributeHandler::kEventName;
  event.values = {{"level", static_cast<double>(level)}, {"dollar", dollar}};
  sdk->SendEvent(event);
  return true;
}
}  // namespace

KochavaAttributeHandler* KochavaAttributeHandler::Instance() { return g_instance; }

void KochavaAttributeHandler::OnCreate() {
  g_instance = this;
  // Restored before the service is looked up, so an answer from an earlier run holds even when no
  // attribution service is present.
  if (platform::Preferences* prefs = platform::Current().prefs) network = prefs->GetString(kNetworkKey, kOrganic);
  platform::Attribution* sdk = platform::Current().attribution;
  if (!sdk) {
    platform::LogError("attribution: no attribution service; the install counts as organic");
    return;
  }
  // The handler captures a bare this, so OnDestroy must remove it before the component goes away.
  sdk->SetAttributionChangedHandler([this] { AttributeCallback(); });
}

void KochavaAttributeHandler::OnDestroy() {
  // Only the current instance clears the pointer; destroying an older component leaves a newer one
  // registered.
  if (g_instance == this) g_instance = nullptr;
  if (platform::Attribution* sdk = platform::Current().attribution) sdk->SetAttributionChangedHandler(nullptr);
}

bool KochavaAttributeHandler::HaveCashOut() {
  // The network is asked first, and the remote switch counts only when it is exactly 1. Without a
  // component the switch alone decides.
  if (g_instance && g_instance->FromPromotion()) return true;
  return PluginManager::Instance().RemoteData().androidDollarUI == 1;
}

void KochavaAttributeHandler::AttributeCallback() {
  platform::Attribution* sdk = platform::Current().attribution;
  if (!sdk) return;
  const std::string text = sdk->AttributionText();
  platform::LogInfo("-------" + text);
  // An empty text leaves the handler in place, so a later change can still bring the result.
  if (text.empty()) return;
  sdk->SetAttributionChangedHandler(nullptr);  // decided once
  platform::Preferences* prefs = platform::Current().prefs;
  if (text.size() <= kShortTextLength) {
    if (prefs) prefs->SetString(kNetworkKey, kOrganic);
    return;
  }
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // ends up as organic below.
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  std::string found = kOrganic;
  if (json.is_object()) {
    if (auto it = json.find("network"); it != json.end()) {
      // A value that is not a string is kept as its JSON text, so the number 7 becomes "7".
      found = it->is_string() ? it->get<std::string>() : it->dump();
    } else {
      platform::LogWarning("attribution: the result names no network; the install counts as organic");
    }
  } else {
    platform::LogWarning("attribution: the result is not a JSON object; the install counts as organic");
  }
  // An empty name would differ from kOrganic and make FromPromotion true, so it is turned into
  // organic.
  if (found.empty()) found = kOrganic;
  network = found;
  if (prefs) prefs->SetString(kNetworkKey, network);
}

void KochavaAttributeHandler::TrackingLevelCompleteEvent5(int level) {
  SendMilestoneOnce(platform::AttributionEventType::Achievement, level);
}

void KochavaAttributeHandler::TrackingLevelCompleteEvent10(int level) {
  SendMilestoneOnce(platform::AttributionEventType::AdView, level);
}

void KochavaAttributeHandler::TrackingLevelCompleteEvent15(int level) {
  SendMilestoneOnce(platform::AttributionEventType::LevelComplete, level);
}

// The key holds the level but not the event type, so a level sent as one type is not sent again as
// another. Changing the prefix would forget the milestones already sent.
std::string KochavaAttributeHandler::MilestoneKey(int level) { return "kc_level_event_" + std::to_string(level); }

bool KochavaAttributeHandler::SendMilestoneOnce(platform::AttributionEventType type, int level) {
  // A replay of a milestone level would count the same player's progress twice.
  platform::Preferences* prefs = platform::Current().prefs;
  const std::string key = MilestoneKey(level);
  if (prefs && prefs->GetInt(key, 0) != 0) {
    platform::LogInfo("attribution: the level " + std::to_string(level) + " milestone was sent before");
    return false;
  }
  // The mark is written only after a successful send, so a milestone that found no service can go
  // out on a later win.
  if (!SendLevelEvent(type, level)) return false;
  if (prefs) prefs->SetInt(key, 1);
  return true;
}

bool KochavaAttributeHandler::TrackLevelMilestone(int level) {
  switch (level) {
    case 20: return SendMilestoneOnce(platform::AttributionEventType::Achievement, level);
    case 50: return SendMilestoneOnce(platform::AttributionEventType::AdView, level);
    case 100: return SendMilestoneOnce(platform::AttributionEventType::LevelComplete, level);
    default: return false;
  }
}

}  // namespace jollop::services
