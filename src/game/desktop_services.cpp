#include "game/desktop_services.h"

#include <exception>

#include "platform/desktop/curl_web_client.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/log.h"

namespace jollop::app {

struct DesktopServices::Stores {
  std::unique_ptr<platform::desktop::LocalFileStore> files;
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
  std::unique_ptr<platform::desktop::CurlWebClient> web;
};

DesktopServices::DesktopServices(const std::string& dataDir, const std::string& appVersion,
                                 const std::string& serverCaBundle)
    : stores_(std::make_unique<Stores>()), previous_(platform::Current()) {
  platform::Services s = previous_;
  // A store that cannot be opened is logged; the game runs without it rather than not at all.
  try {
    stores_->files = std::make_unique<platform::desktop::LocalFileStore>(dataDir);
    s.files = stores_->files.get();
  } catch (const std::exception& e) {
    platform::LogError(std::string("Save files unavailable: ") + e.what());
  }
  try {
    stores_->prefs = platform::desktop::SqlitePreferences::OpenOrRecover(dataDir + "/preferences.sqlite");
    s.prefs = stores_->prefs.get();
  } catch (const std::exception& e) {
    platform::LogError(std::string("Preferences unavailable: ") + e.what());
  }
  stores_->web = std::make_unique<platform::desktop::CurlWebClient>(serverCaBundle);
  s.web = stores_->web.get();
  activity_ = std::make_unique<platform::desktop::DesktopHostActivity>(kPackageId, appVersion, kProductName, dataDir);
  s.host = activity_.get();
  platform::SetCurrent(s);
}

DesktopServices::~DesktopServices() { platform::SetCurrent(previous_); }

}  // namespace jollop::app
