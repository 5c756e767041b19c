/*
 * Moves the tuned integers between the preferences store, the remote service and the struct's
 * fields. One table ties each field to its keys and defaults, and loading, refreshing and saving
 * all walk it, so a new setting needs a row there and an entry in the remote read order.
 */
#include "services/ads/remote_data.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/remote_settings.h"

namespace jollop::services {

// The two defaults of a row may differ: with nothing stored, start is 0 after Load, but becomes
// 100 once ReadFrom finds no remote value.
const RemoteData::Key RemoteData::kKeys[8] = {
    {&RemoteData::banner, "banner", 0, "remote_data_banner", 0},
    {&RemoteData::start, "start", 100, "remote_data_start", 0},
    {&RemoteData::middle, "android_middle", 100, "remote_data_middle", 100},
    {&RemoteData::end, "end", 100, "remote_data_end", 100},
    {&RemoteData::cbi, "cbi", 0, "remote_data_cbi", 0},
    {&RemoteData::cbr, "cbr", 0, "remote_data_cbr", 0},
    {&RemoteData::androidDollarUI, "android_dollar_ui", 0, "android_dollar_ui", 0},
    {&RemoteData::iosDollarUI, "ios_dollar_ui", 0, "ios_dollar_ui", 0},
};

const std::string_view RemoteData::kRemoteReadOrder[8] = {
    "start", "android_middle", "end", "banner", "cbi", "cbr", "android_dollar_ui", "ios_dollar_ui",
};

RemoteData RemoteData::Load() {
  RemoteData data;
  platform::Preferences* prefs = platform::Current().prefs;
  for (const Key& key : kKeys) {
    data.*key.field = key.storedDefault;
    if (prefs) data.*key.field = prefs->GetInt(std::string(key.storedKey), key.storedDefault);
  }
  return data;
}

void RemoteData::ReadFrom(const platform::RemoteSettings& service) {
  // The outer loop fixes the order of the reads and the inner one finds the matching row. A key
  // missing from kRemoteReadOrder would never be refreshed.
  for (std::string_view remoteKey : kRemoteReadOrder)
    for (const Key& key : kKeys)
      if (key.remoteKey == remoteKey) this->*key.field = service.GetInt(key.remoteKey, key.remoteDefault);
}

void RemoteData::Save() const {
  platform::Preferences* prefs = platform::Current().prefs;
  if (!prefs) {
    platform::LogWarning("remote data: no preferences store; the settings are not kept");
    return;
  }
  for (const Key& key : kKeys) prefs->SetInt(std::string(key.storedKey), this->*key.field);
}

}  // namespace jollop::services
