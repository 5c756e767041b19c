/*
 * Keeps typed preferences as text entries in the page's local storage, with no copy held on the
 * C++ side. Typed reads go through Entry, which takes over the malloc'd string the script returns,
 * then check the two-character type tag. Writes go through Put, which stores at once and reports a
 * refused write to the page.
 */
#include "platform/browser/browser_preferences.h"

#include <emscripten.h>

#include <charconv>

#include "platform/browser/js_string.h"

namespace jollop::platform::browser {
namespace {

// The stored entry, or null when absent (or when storage is unavailable, as in some private
// windows: the store then behaves as empty and each failed write is logged).
EM_JS(char*, jollop_prefs_get, (const char* key), {
  try {
    var v = window.localStorage.getItem("jollop.prefs:" + UTF8ToString(key));
    if (v === null) return 0;
    // lengthBytesUTF8 does not count the closing zero byte, so one is added: "é" needs 2 + 1 = 3
    // bytes.
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, jollop_prefs_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem("jollop.prefs:" + UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, jollop_prefs_delete, (const char* key), {
  try {
    window.localStorage.removeItem("jollop.prefs:" + UTF8ToString(key));
  } catch (e) {
  }
});

EM_JS(void, jollop_prefs_clear, (), {
  try {
    var s = window.localStorage;
    var mine = [];
    for (var i = 0; i < s.length; i++) {
      var k = s.key(i);
      if (k && k.indexOf("jollop.prefs:") === 0) mine.push(k);
    }
    // Removing an entry can shift the indices s.key(i) relies on, so the keys are gathered first
    // and removed only after the scan.
    mine.forEach(function(k) { s.removeItem(k); });
  } catch (e) {
  }
});

// A refused write is a storage fault the page tells the player about (persistent_files.js).
EM_JS(void, jollop_prefs_fault, (const char* what), {
  if (Module.jollopJournal) Module.jollopJournal.fault(UTF8ToString(what));
  else console.error("[error] " + UTF8ToString(what));
});

// The key is copied into a std::string because a string_view need not end in a zero byte, which
// UTF8ToString looks for.
std::optional<std::string> Entry(std::string_view key) { return TakeJsString(jollop_prefs_get(std::string(key).c_str())); }

void Put(std::string_view key, const std::string& entry) {
  if (!jollop_prefs_set(std::string(key).c_str(), entry.c_str()))
    jollop_prefs_fault(("Preference not stored (browser storage unavailable or full): " + std::string(key)).c_str());
}

}  // namespace

int BrowserPreferences::GetInt(std::string_view key, int fallback) {
  const auto entry = Entry(key);
  if (!entry || entry->rfind("i:", 0) != 0) return fallback;
  int value = 0;
  const char* first = entry->data() + 2;
  const char* last = entry->data() + entry->size();
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole rest of the entry must be one int in range: "i:42" gives 42, while "i:", "i:42x" and
  // "i:99999999999" give the fallback.
  return error == std::errc() && end == last && first != last ? value : fallback;
}

void BrowserPreferences::SetInt(std::string_view key, int value) { Put(key, "i:" + std::to_string(value)); }

std::string BrowserPreferences::GetString(std::string_view key, std::string_view fallback) {
  const auto entry = Entry(key);
  if (!entry || entry->rfind("s:", 0) != 0) return std::string(fallback);
  return entry->substr(2);
}

void BrowserPreferences::SetString(std::string_view key, std::string_view value) {
  Put(key, "s:" + std::string(value));
}

bool BrowserPreferences::HasKey(std::string_view key) { return Entry(key).has_value(); }

void BrowserPreferences::DeleteKey(std::string_view key) { jollop_prefs_delete(std::string(key).c_str()); }

void BrowserPreferences::DeleteAll() { jollop_prefs_clear(); }

}  // namespace jollop::platform::browser
