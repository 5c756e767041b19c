#pragma once
// The page as the phone's app shell: toasts queue for the web host to show over the canvas,
// links open in a new tab (only http:, https: and mailto:, as on the desktop), quitting
// raises a flag the host's frame loop reads, the device id is a random id kept in the
// browser's storage, and the system language is the browser's.
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_activity.h"

namespace jollop::platform::browser {

class BrowserHostActivity final : public HostActivity {
 public:
  BrowserHostActivity(std::string packageId, std::string appVersion, std::string productName);

  void ShowToast(std::string_view message) override;
  void OpenUrl(std::string_view url) override;
  void Quit() override { quitRequested_ = true; }
  std::string DeviceUniqueId() override;
  // From navigator.language ("pt-BR" gives "Portuguese"), unless set below.
  std::string SystemLanguage() override;
  // The language reported from now on (the page's lang option), as an English name.
  void SetSystemLanguage(std::string name) { languageOverride_ = std::move(name); }
  std::string PackageId() override { return packageId_; }
  std::string AppVersion() override { return appVersion_; }
  std::string ProductName() override { return productName_; }

  std::vector<std::string> DrainToasts();
  bool QuitRequested() const { return quitRequested_; }

 private:
  std::string packageId_;
  std::string appVersion_;
  std::string productName_;
  std::string deviceId_;
  std::string languageOverride_;
  std::vector<std::string> toasts_;
  bool quitRequested_ = false;
};

}  // namespace jollop::platform::browser
