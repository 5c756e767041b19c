#pragma once
// The install-attribution SDK: the attribution result as text (JSON once known) and
// events with a type, a name and numeric custom values.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace jollop::platform {

enum class AttributionEventType { Achievement, AdView, LevelComplete };

struct AttributionEvent {
  AttributionEventType type = AttributionEventType::Achievement;
  std::string name;
  std::vector<std::pair<std::string, double>> values;  // sent in this order
};

class Attribution {
 public:
  virtual ~Attribution() = default;
  // The attribution result; empty while nothing is known yet.
  virtual std::string AttributionText() const = 0;
  // The handler runs on the main thread each time attribution data is announced as
  // available; an empty handler unregisters.
  virtual void SetAttributionChangedHandler(std::function<void()> handler) = 0;
  // Fire and forget.
  virtual void SendEvent(const AttributionEvent& event) = 0;
};

}  // namespace jollop::platform
