#pragma once
// The preferences store in the browser's local storage: one storage entry per key, under
// "jollop.prefs:" + key, holding "i:" + a decimal integer or "s:" + the text. Every set is
// written to storage before it returns, so a reload right after keeps it.
#include <string>
#include <string_view>

#include "platform/preferences.h"

namespace jollop::platform::browser {

class BrowserPreferences final : public Preferences {
 public:
  int GetInt(std::string_view key, int fallback = 0) override;
  void SetInt(std::string_view key, int value) override;
  std::string GetString(std::string_view key, std::string_view fallback = "") override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  // Removes this store's entries only; other entries of the page's storage stay.
  void DeleteAll() override;
};

}  // namespace jollop::platform::browser
