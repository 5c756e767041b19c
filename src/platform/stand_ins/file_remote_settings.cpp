/*
 * Serves integer settings from a local file with the timing of a remote fetch. FetchNow only
 * starts a countdown; Tick runs it down, and Complete then reads and parses the file, swaps in the
 * new values and tells the handlers how it went. Lookups read the last set that parsed, so callers
 * see new numbers only after a Tick.
 */
#include "platform/stand_ins/file_remote_settings.h"
#include "platform/stand_ins/sim_clock.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

#include "platform/log.h"

namespace jollop::platform::sim {

// `out` is cleared only once the text has proved to be an object, so a false return leaves it
// untouched. `reason` may be null.
bool ParseIntegerSettings(std::string_view text, IntegerSettings& out, std::string* reason) {
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) {
    if (reason) *reason = "is not a JSON object";
    return false;
  }
  out.clear();
  for (const auto& [key, value] : json.items()) {
    // Only whole numbers that fit a 32-bit integer are settings; others are ignored.
    if (value.is_number_unsigned()) {
      // Unsigned values need their own branch, tried first, because is_number_integer is true for
      // them too: 18446744073709551615 read as long long would turn into -1 and pass the range
      // check.
      const auto wide = value.get<unsigned long long>();
      if (wide <= static_cast<unsigned long long>(std::numeric_limits<int>::max())) out[key] = static_cast<int>(wide);
    } else if (value.is_number_integer()) {
      const auto wide = value.get<long long>();
      if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
        out[key] = static_cast<int>(wide);
    }
  }
  return true;
}

FileRemoteSettings::FileRemoteSettings(std::string jsonPath, double fetchDelaySeconds)
    : path_(std::move(jsonPath)), delay_(fetchDelaySeconds) {}

void FileRemoteSettings::AddCompletedHandler(RemoteSettingsCompleted handler) {
  if (handler) handlers_.push_back(std::move(handler));
}

// A call during a running fetch does not restart the countdown. Even with a delay of 0 the
// handlers wait for a Tick.
void FileRemoteSettings::FetchNow() {
  if (pending_) return;  // one fetch at a time
  pending_ = true;
  remaining_ = delay_;
}

void FileRemoteSettings::Tick(double dt) {
  if (!pending_) return;
  remaining_ -= dt;
  if (CountdownDone(remaining_)) Complete();
}

void FileRemoteSettings::Complete() {
  // Cleared before the handlers run, so a handler can call FetchNow and start the next fetch.
  pending_ = false;
  bool updated = false;
  int response = 0;
  IntegerSettings fresh;
  std::ifstream in(path_);
  if (!in) {
    LogWarning("remote settings: cannot read " + path_);
  } else {
    std::stringstream text;
    text << in.rdbuf();
    std::string reason;
    if (ParseIntegerSettings(text.str(), fresh, &reason)) {
      updated = true;
      response = 200;
    } else {
      LogWarning("remote settings: " + path_ + " " + reason);
    }
  }
  // Compared before the move empties `fresh`. The whole map is replaced, so a key dropped from the
  // file answers its fallback again.
  const bool changed = updated && fresh != values_;
  if (updated) values_ = std::move(fresh);
  // Copy: a handler may add another handler.
  const auto handlers = handlers_;
  for (const auto& handler : handlers) handler(updated, changed, response);
}

int FileRemoteSettings::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

bool FileRemoteSettings::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

}  // namespace jollop::platform::sim
