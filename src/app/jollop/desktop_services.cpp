/*
 * Puts together the platform services from whichever desktop implementations the compiler finds,
 * and makes them current. The constructor starts from a copy of the current set and replaces only
 * the slots it has an object for, so a part that is absent from the build or fails to open keeps
 * the earlier service. The destructor puts the earlier set back, so two such objects must be
 * destroyed in the reverse order of their making.
 */
#include "app/jollop/desktop_services.h"

#include <exception>

#include "platform/log.h"

#if __has_include("platform/desktop/sqlite_preferences.h")
#include "platform/desktop/sqlite_preferences.h"
#define JOLLOP_HAVE_DESKTOP_PREFS 1
#endif
#if __has_include("platform/desktop/local_file_store.h")
#include "platform/desktop/local_file_store.h"
#define JOLLOP_HAVE_DESKTOP_FILES 1
#endif
#if __has_include("platform/desktop/curl_web_client.h")
#include "platform/desktop/curl_web_client.h"
#define JOLLOP_HAVE_DESKTOP_WEB 1
#endif

namespace jollop::app {

struct DesktopServices::Owned {
#ifdef JOLLOP_HAVE_DESKTOP_FILES
  std::unique_ptr<platform::desktop::LocalFileStore> files;
#endif
#ifdef JOLLOP_HAVE_DESKTOP_PREFS
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
#endif
#ifdef JOLLOP_HAVE_DESKTOP_WEB
  std::unique_ptr<platform::desktop::CurlWebClient> web;
#endif
};

DesktopServices::DesktopServices([[maybe_unused]] const std::string& dataDir)
    : owned_(std::make_unique<Owned>()), previous_(platform::Current()) {
  platform::Services s = previous_;
  // A store that cannot be opened is logged; the game runs without it rather than not at all.
#ifdef JOLLOP_HAVE_DESKTOP_FILES
  try {
    owned_->files = std::make_unique<platform::desktop::LocalFileStore>(dataDir);
    s.files = owned_->files.get();
  } catch (const std::exception& e) {
    platform::LogError(std::string("Save files unavailable: ") + e.what());
  }
#endif
#ifdef JOLLOP_HAVE_DESKTOP_PREFS
  try {
    owned_->prefs = std::make_unique<platform::desktop::SqlitePreferences>(dataDir + "/preferences.sqlite");
    s.prefs = owned_->prefs.get();
  } catch (const std::exception& e) {
    platform::LogError(std::string("Preferences unavailable: ") + e.what());
  }
#endif
#ifdef JOLLOP_HAVE_DESKTOP_WEB
  owned_->web = std::make_unique<platform::desktop::CurlWebClient>();
  s.web = owned_->web.get();
#endif
  platform::SetCurrent(s);
}

// The body runs before owned_ is destroyed, so the current set stops pointing at the stores before
// they go.
DesktopServices::~DesktopServices() { platform::SetCurrent(previous_); }

}  // namespace jollop::app
