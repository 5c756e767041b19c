#pragma once
// The remotely tuned integers: interstitial percentages per place and the switch that turns
// the cash features on for everyone. Built from the preferences store (the values of the last
// run), refreshed from the remote-settings service when its fetch completes, saved back.
#include <cstdint>
#include <string_view>

namespace jollop::platform {
class RemoteSettings;
}

namespace jollop::services {

struct RemoteData {
  // One setting: where it is read remotely, where it is kept, and its two defaults.
  struct Key {
    std::int32_t RemoteData::*field;
    std::string_view remoteKey;
    int remoteDefault;
    std::string_view storedKey;
    int storedDefault;
  };

  std::int32_t banner = 0;
  std::int32_t start = 0;
  std::int32_t middle = 100;
  std::int32_t end = 100;
  std::int32_t cbi = 0;
  std::int32_t cbr = 0;
  std::int32_t androidDollarUI = 0;
  std::int32_t iosDollarUI = 0;

  // The fields in their order, with their keys and defaults.
  static const Key kKeys[8];
  // The remote keys in the order the completion handler reads them.
  static const std::string_view kRemoteReadOrder[8];

  // The stored values (each key's stored default when absent or unreadable).
  static RemoteData Load();
  // Reads every field from the service with its remote default.
  void ReadFrom(const platform::RemoteSettings& service);
  // Writes all eight values to the preferences store.
  void Save() const;
};

}  // namespace jollop::services
