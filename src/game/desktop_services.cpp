#include "game/desktop_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/kept_preferences.h"
#include "platform/desktop/curl_web_client.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/log.h"

namespace jollop::app {
namespace {

// The real store, or why it cannot be opened now. A damaged store is kept aside and a new
// one started (OpenOrRecover); any other fault leaves it as it is for the player to mend.
std::unique_ptr<platform::Preferences> OpenPreferences(const std::string& dataDir, platform::Preferences::OpenFault& fault) {
  const std::string path = dataDir + "/preferences.sqlite";
  try {
    return platform::desktop::SqlitePreferences::OpenOrRecover(path);
  } catch (const std::exception& e) {
    fault.folder = dataDir;
    fault.message = e.what();
    // A data folder that is a file (or lies under one), or a file the game may not read or
    // write; start-up probes the folder for the rest.
    using Problem = platform::FileStore::WriteProblem;
    fault.problem = Problem::Failing;
    struct stat folder {};
    if (::stat(dataDir.c_str(), &folder) == 0 ? !S_ISDIR(folder.st_mode) : errno == ENOTDIR)
      fault.problem = Problem::NotAFolder;
    else if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
      fault.problem = Problem::Denied;
    return nullptr;
  }
}

}  // namespace

struct DesktopServices::Stores {
  std::unique_ptr<platform::desktop::LocalFileStore> files;
  std::unique_ptr<platform::KeptPreferences> prefs;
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
  // A store that cannot be opened is tried again at start-up, which shows the player why.
  stores_->prefs = std::make_unique<platform::KeptPreferences>(
      [dataDir](platform::Preferences::OpenFault& fault) { return OpenPreferences(dataDir, fault); });
  s.prefs = stores_->prefs.get();
  stores_->web = std::make_unique<platform::desktop::CurlWebClient>(serverCaBundle);
  s.web = stores_->web.get();
  activity_ = std::make_unique<platform::desktop::DesktopHostActivity>(kPackageId, appVersion, kProductName, dataDir);
  s.host = activity_.get();
  platform::SetCurrent(s);
}

DesktopServices::~DesktopServices() { platform::SetCurrent(previous_); }

}  // namespace jollop::app
