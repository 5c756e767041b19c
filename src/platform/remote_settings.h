#pragma once
// The remote-settings service: integers by key, fetched from the service on request
// and cached by it between runs.
#include <functional>
#include <string_view>

namespace jollop::platform {

// Called when a fetch ends, whether it succeeded or not, on the main thread.
// `wasUpdatedFromServer`: fresh values arrived; `settingsChanged`: they differ from the
// values held before; `serverResponse`: the service's status code (0 without an answer).
using RemoteSettingsCompleted = std::function<void(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse)>;

class RemoteSettings {
 public:
  virtual ~RemoteSettings() = default;
  // Adds a completion handler; handlers run in the order they were added.
  virtual void AddCompletedHandler(RemoteSettingsCompleted handler) = 0;
  // Starts a fetch; its end is reported to the completion handlers.
  virtual void FetchNow() = 0;
  // The integer under `key`, or `fallback` when the service has no integer for it.
  virtual int GetInt(std::string_view key, int fallback) const = 0;
  virtual bool HasKey(std::string_view key) const = 0;
};

}  // namespace jollop::platform
