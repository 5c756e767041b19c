#pragma once
// The desktop stand-in for the phone's app shell: toasts queue for the front-end to
// show, links open through xdg-open, quitting raises a flag that the host loop reads,
// and the device id is a random id kept in the data directory.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_activity.h"

namespace jollop::platform::desktop {

class DesktopHostActivity final : public HostActivity {
 public:
  // `dataDirectory` holds the file "device_id" (created on first need).
  // `urlOpener` is the program run as `urlOpener URL` to open links; looked up in PATH.
  DesktopHostActivity(std::string packageId, std::string appVersion, std::string productName,
                      std::string dataDirectory, std::string urlOpener = "xdg-open");
  ~DesktopHostActivity() override;

  DesktopHostActivity(const DesktopHostActivity&) = delete;
  DesktopHostActivity& operator=(const DesktopHostActivity&) = delete;

  void ShowToast(std::string_view message) override;
  void OpenUrl(std::string_view url) override;
  void Quit() override;
  std::string DeviceUniqueId() override;
  std::string SystemLanguage() override;
  // Reports this language name instead of the locale's (the game's --lang choice); empty
  // goes back to the locale.
  void SetSystemLanguage(std::string name) { languageOverride_ = std::move(name); }
  std::string PackageId() override { return packageId_; }
  std::string AppVersion() override { return appVersion_; }
  std::string ProductName() override { return productName_; }

  // Toasts shown since the last drain, oldest first; the front-end displays them.
  std::vector<std::string> DrainToasts();
  bool QuitRequested() const { return quitRequested_; }

  // OpenUrl with its outcome: false when the address is refused or the opener
  // could not be started.
  bool TryOpenUrl(std::string_view url);
  // Waits for every opener process started so far; returns how many of all the openers
  // this object started exited with status 0.
  int WaitForOpeners();

  // Only http:, https: and mailto: addresses with no control characters or spaces.
  static bool IsAllowedUrl(std::string_view url);
  // Maps a POSIX locale name ("pt_BR.UTF-8", "zh_TW", "C") to an English language
  // name ("Portuguese", "ChineseTraditional", "English"); "Unknown" when not known.
  static std::string LanguageNameFromLocale(std::string_view locale);

 private:
  void ReapFinishedOpeners();

  std::string packageId_;
  std::string appVersion_;
  std::string productName_;
  std::string dataDirectory_;
  std::string urlOpener_;
  std::string deviceId_;
  std::string languageOverride_;
  std::vector<std::string> toasts_;
  std::vector<pid_t> openers_;
  int openersSucceeded_ = 0;
  bool quitRequested_ = false;
};

}  // namespace jollop::platform::desktop
