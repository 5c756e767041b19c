/*
 * Supplies a made-up attribution text after a delay and logs the events the game sends. Tick
 * counts down to the text and announces it once a handler is present; SetAttributionText can
 * provide or replace it at any moment. Sent events are kept in memory and, if a file is set,
 * appended there as one JSON line each.
 */
#include "platform/stand_ins/sim_attribution.h"
#include "platform/stand_ins/sim_clock.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/log.h"

namespace jollop::platform::sim {

SimAttribution::SimAttribution(std::string networkName, double delaySeconds)
    : network_(std::move(networkName)), remaining_(delaySeconds) {}

std::string SimAttribution::AttributionTextFor(const std::string& networkName) {
  if (networkName.empty() || networkName == "FREE") return R"({"attribution":"false"})";
  nlohmann::ordered_json json;
  // The ordered JSON type keeps members in the order they are added here, and "true" is a string,
  // not a boolean.
  json["attribution"] = "true";
  json["network"] = networkName;
  json["campaign"] = "sim_campaign";
  json["tracker"] = "sim_tracker";
  json["site"] = "sim_site";
  return json.dump();
}

void SimAttribution::SetAttributionText(std::string text) {
  available_ = true;
  text_ = std::move(text);
  // Setting a text again before the next Tick still leads to a single announcement, with the
  // latest text.
  announcePending_ = true;
}

void SimAttribution::Tick(double dt) {
  if (!available_) {
    remaining_ -= dt;
    if (CountdownDone(remaining_)) SetAttributionText(AttributionTextFor(network_));
  }
  if (announcePending_ && handler_) {
    // Cleared before the call, so a handler that sets a new text gets it announced on the next
    // Tick. Without a handler the flag stays up and waits.
    announcePending_ = false;
    auto handler = handler_;  // the handler may unregister itself
    handler();
  }
}

const char* SimAttribution::TypeName(AttributionEventType type) {
  switch (type) {
    case AttributionEventType::Achievement: return "Achievement";
    case AttributionEventType::AdView: return "AdView";
    case AttributionEventType::LevelComplete: return "LevelComplete";
  }
  return "Unknown";
}

std::string SimAttribution::Describe(const AttributionEvent& event) {
  nlohmann::ordered_json json;
  json["type"] = TypeName(event.type);
  json["name"] = event.name;
  // Created as an object so that an event without values gives {} and not null.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [key, value] : event.values) values[key] = value;
  json["values"] = values;
  return json.dump();
}

void SimAttribution::SendEvent(const AttributionEvent& event) {
  events_.push_back(event);
  const std::string line = Describe(event);
  LogInfo("attribution event: " + line);
  if (eventFile_.empty()) return;
  std::ofstream out(eventFile_, std::ios::app);
  if (out) out << line << '\n';
  if (!out) LogWarning("attribution: cannot write the event file " + eventFile_);
}

}  // namespace jollop::platform::sim
