/*
 * Simulates an attribution service whose text arrives after a delay counted down by Tick, or
 * earlier through SetAttributionText. Either way the text is stored first and the handler is told
 * from Tick.
 */
#include "platform/sim/sim_attribution.h"
#include "platform/sim/sim_clock.h"

#include <nlohmann/json.hpp>

namespace jollop::platform::sim {

SimAttribution::SimAttribution(std::string networkName, double delaySeconds)
    : network_(std::move(networkName)), remaining_(delaySeconds) {}

std::string SimAttribution::AttributionTextFor(const std::string& networkName) {
  if (networkName.empty() || networkName == "FREE") return R"({"attribution":"false"})";
  nlohmann::ordered_json json;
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
  announcePending_ = true;
}

void SimAttribution::Tick(double dt) {
  if (!available_) {
    remaining_ -= dt;
    if (CountdownDone(remaining_)) SetAttributionText(AttributionTextFor(network_));
  }
  // The announcement waits until a handler exists. The flag is cleared before the call, so a new
  // text set inside the handler is announced on the next Tick.
  if (announcePending_ && handler_) {
    announcePending_ = false;
    auto handler = handler_;  // the handler may unregister itself
    handler();
  }
}

}  // namespace jollop::platform::sim
