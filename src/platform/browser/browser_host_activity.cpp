/*
 * Answers the game's host requests from inside a browser page: toasts, links, device id and
 * language. The EM_JS functions do the page's side and return text as _malloc'ed UTF-8, which the
 * methods collect through TakeJsString. The link check and the locale-to-language mapping are left
 * to DesktopHostActivity.
 */
#include "platform/browser/browser_host_activity.h"

#include <emscripten.h>

#include "platform/browser/js_string.h"
#include "platform/desktop/desktop_host_activity.h"
#include "platform/log.h"

namespace jollop::platform::browser {
namespace {

EM_JS(int, jollop_open_tab, (const char* url), {
  var w = window.open(UTF8ToString(url), "_blank");
  if (w === null) return 0;
  w.opener = null;  // the new tab cannot reach back into the game's page
  return 1;
});

EM_JS(char*, jollop_browser_language, (), {
  var v = (navigator.languages && navigator.languages[0]) || navigator.language || "";
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// A random id kept in storage under "jollop.device_id"; made once per browser profile.
EM_JS(char*, jollop_device_id, (), {
  var id = null;
  try {
    id = window.localStorage.getItem("jollop.device_id");
  } catch (e) {
  }
  if (!id) {
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    // Adding 256 keeps a leading zero: 5 becomes 261, "105" in hex, cut to "05", so 16 bytes give
    // 32 digits. Array's map is borrowed because a Uint8Array's own would turn the strings back
    // into numbers.
    id = Array.prototype.map.call(bytes, function(b) { return (b + 256).toString(16).slice(1); }).join("");
    try {
      window.localStorage.setItem("jollop.device_id", id);
    } catch (e) {
    }
  }
  var n = lengthBytesUTF8(id) + 1;
  var p = _malloc(n);
  stringToUTF8(id, p, n);
  return p;
});

}  // namespace

BrowserHostActivity::BrowserHostActivity(std::string packageId, std::string appVersion, std::string productName)
    : packageId_(std::move(packageId)), appVersion_(std::move(appVersion)), productName_(std::move(productName)) {}

void BrowserHostActivity::ShowToast(std::string_view message) { toasts_.emplace_back(message); }

// Leaves the queue empty, so each toast is handed out once.
std::vector<std::string> BrowserHostActivity::DrainToasts() { return std::exchange(toasts_, {}); }

void BrowserHostActivity::OpenUrl(std::string_view url) {
  if (!desktop::DesktopHostActivity::IsAllowedUrl(url)) {
    LogWarning("Link refused: " + std::string(url));
    return;
  }
  // The copy supplies the terminating NUL that a string_view may lack.
  if (!jollop_open_tab(std::string(url).c_str())) LogWarning("The browser did not open a tab for " + std::string(url));
}

std::string BrowserHostActivity::DeviceUniqueId() {
  // Cached so the id stays the same where storage refuses it; there, each call into the page would
  // make a new one.
  if (deviceId_.empty()) deviceId_ = TakeJsString(jollop_device_id()).value_or("");
  return deviceId_;
}

std::string BrowserHostActivity::SystemLanguage() {
  if (!languageOverride_.empty()) return languageOverride_;
  return desktop::DesktopHostActivity::LanguageNameFromLocale(TakeJsString(jollop_browser_language()).value_or(""));
}

}  // namespace jollop::platform::browser
