#pragma once
// The platform services of the desktop game: preferences and save files under the data
// directory, the web client and the host activity (toasts, links, quit, device id). They are
// made current for the life of this object.
#include <memory>
#include <string>

#include "platform/desktop/desktop_host_activity.h"
#include "platform/platform.h"

namespace jollop::app {

// The app's identity as the host activity reports it.
inline constexpr const char* kPackageId = "com.jollop.game";
inline constexpr const char* kProductName = "Jollop";

class DesktopServices {
 public:
  // `serverCaBundle`: extra PEM certificates the web client trusts besides the system's.
  DesktopServices(const std::string& dataDir, const std::string& appVersion, const std::string& serverCaBundle = "");
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  platform::desktop::DesktopHostActivity& activity() { return *activity_; }

 private:
  struct Stores;
  std::unique_ptr<Stores> stores_;
  std::unique_ptr<platform::desktop::DesktopHostActivity> activity_;
  platform::Services previous_;
};

}  // namespace jollop::app
