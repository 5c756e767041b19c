#pragma once
// Attribution with a configurable install network. After a delay counted by Tick(dt)
// the attribution text becomes available and is announced once to the handler: for
// "FREE" (organic) a short JSON object without a network, for any other network a JSON
// object whose "network" member names it. Sent events are recorded.
#include <functional>
#include <string>
#include <vector>

#include "platform/attribution.h"

namespace jollop::platform::sim {

class SimAttribution final : public Attribution {
 public:
  explicit SimAttribution(std::string networkName = "FREE", double delaySeconds = 0);

  void Tick(double dt);
  // Replaces the attribution text (as is) and announces it at the next Tick.
  void SetAttributionText(std::string text);
  // Announces again at the next Tick without changing the text.
  void Announce() { announcePending_ = true; }
  const std::vector<AttributionEvent>& Events() const { return events_; }
  // Each sent event is also appended to this file as one JSON object per line.
  void SetEventFile(std::string path) { eventFile_ = std::move(path); }
  // One event as the log and the event file show it.
  static std::string Describe(const AttributionEvent& event);
  static const char* TypeName(AttributionEventType type);
  bool HasHandler() const { return static_cast<bool>(handler_); }

  // The text the simulated service reports for an install from `networkName`.
  static std::string AttributionTextFor(const std::string& networkName);

  std::string AttributionText() const override { return text_; }
  void SetAttributionChangedHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  // Recorded, written to the log and to the event file.
  void SendEvent(const AttributionEvent& event) override;

 private:
  std::string network_;
  double remaining_;
  bool available_ = false;
  bool announcePending_ = false;
  std::string text_;
  std::function<void()> handler_;
  std::vector<AttributionEvent> events_;
  std::string eventFile_;
};

}  // namespace jollop::platform::sim
