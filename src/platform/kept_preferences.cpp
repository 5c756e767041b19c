/*
 * Passes each preference call to a real store and holds the writes that store could not take.
 * Setters go through Write, which tries the store at once and on failure puts the values in kept_.
 * Reads look in kept_ first, then at clearAll_, and only then ask the store, so together these two
 * hold the difference between what callers see and what is stored. RetryKeptWrites replays that
 * difference, the waiting clear before the values.
 */
#include "platform/kept_preferences.h"

#include <stdexcept>

#include "platform/log.h"

namespace jollop::platform {

KeptPreferences::KeptPreferences(Opener open) : open_(std::move(open)) { TryOpen(); }

std::optional<Preferences::OpenFault> KeptPreferences::TryOpen() {
  if (store_) return std::nullopt;
  OpenFault fault;
  store_ = open_ ? open_(fault) : nullptr;
  if (store_) {
    fault_.reset();
    return std::nullopt;
  }
  // Store() comes here again for each call while the store is closed, so a fault is logged only
  // when its message differs from the last one.
  if (!fault_ || fault_->message != fault.message) LogError("preferences store unavailable: " + fault.message);
  fault_ = fault;
  return fault_;
}

void KeptPreferences::KeepFailedWrites(std::function<void()> failed) {
  keeping_ = true;
  failed_ = std::move(failed);
}

Preferences& KeptPreferences::Store() {
  // TryOpen returns nothing on success, so the negated test means the store has just opened. After
  // a failure fault_ is set, which the throw below relies on.
  if (!store_ && !TryOpen()) return *store_;
  if (!store_) throw std::runtime_error("preferences store unavailable: " + fault_->message);
  return *store_;
}

const KeptPreferences::Kept* KeptPreferences::Find(std::string_view key) const {
  auto it = kept_.find(key);
  return it == kept_.end() ? nullptr : &it->second;
}

void KeptPreferences::Write(const std::function<void(Preferences&)>& write,
                            const std::map<std::string, Kept, std::less<>>& kept) {
  // While a DeleteAll waits, a direct write would be undone by it: everything waits.
  if (!clearAll_) {
    try {
      write(Store());
      // Written: an older kept value of these keys must not come back over it.
      for (const auto& [key, value] : kept) kept_.erase(key);
      return;
    } catch (const std::exception& e) {
      if (!keeping_) throw;
      // Only the first failure of a run is logged: a value already in kept_ means one was reported
      // before.
      if (kept_.empty()) LogError(std::string("preferences write failed; it is tried again: ") + e.what());
    }
  }
  for (const auto& [key, value] : kept) kept_[key] = value;
  if (failed_) failed_();
}

bool KeptPreferences::RetryKeptWrites() {
  if (KeptWrites() == 0) return true;
  try {
    Preferences& store = Store();
    if (clearAll_) {
      store.DeleteAll();
      // Reset as soon as the clear succeeds: if a later write throws, the next retry must not
      // clear again, as that would wipe values already written and dropped from kept_.
      clearAll_ = false;
    }
    // The integers in one step (a claim's time and counters may be among them).
    IntValues ints;
    for (const auto& [key, value] : kept_)
      if (value.kind == Kept::Kind::Int) ints.emplace_back(key, value.number);
    if (!ints.empty()) store.SetInts(ints);
    for (auto it = kept_.begin(); it != kept_.end();) {
      if (it->second.kind == Kept::Kind::Text) store.SetString(it->first, it->second.text);
      else if (it->second.kind == Kept::Kind::Deleted) store.DeleteKey(it->first);
      // Entries leave one by one, so a throw keeps the failed one and those after it. With a=1,
      // b="x", c=2 and b failing, a is gone while b and c stay; the next retry sets c to 2 again,
      // which changes nothing.
      it = kept_.erase(it);
    }
    LogInfo("preferences written again");
    return true;
  } catch (const std::exception&) {
    return false;  // still failing: everything stays kept
  }
}

int KeptPreferences::GetInt(std::string_view key, int fallback) {
  // A kept entry hides the stored one even when its kind does not match: a kept text or deletion
  // gives the fallback, not the older stored integer.
  if (const Kept* k = Find(key)) return k->kind == Kept::Kind::Int ? k->number : fallback;
  if (clearAll_) return fallback;
  return Store().GetInt(key, fallback);
}

std::string KeptPreferences::GetString(std::string_view key, std::string_view fallback) {
  if (const Kept* k = Find(key)) return k->kind == Kept::Kind::Text ? k->text : std::string(fallback);
  if (clearAll_) return std::string(fallback);
  return Store().GetString(key, fallback);
}

bool KeptPreferences::HasKey(std::string_view key) {
  if (const Kept* k = Find(key)) return k->kind != Kept::Kind::Deleted;
  if (clearAll_) return false;
  return Store().HasKey(key);
}

void KeptPreferences::SetInt(std::string_view key, int value) {
  Write([&](Preferences& p) { p.SetInt(key, value); }, {{std::string(key), {Kept::Kind::Int, value, {}}}});
}

void KeptPreferences::SetInts(const IntValues& values) {
  std::map<std::string, Kept, std::less<>> kept;
  // With a key given twice, the last value is the one kept.
  for (const auto& [key, value] : values) kept[key] = {Kept::Kind::Int, value, {}};
  Write([&](Preferences& p) { p.SetInts(values); }, kept);
}

void KeptPreferences::SetString(std::string_view key, std::string_view value) {
  Write([&](Preferences& p) { p.SetString(key, value); }, {{std::string(key), {Kept::Kind::Text, 0, std::string(value)}}});
}

void KeptPreferences::DeleteKey(std::string_view key) {
  Write([&](Preferences& p) { p.DeleteKey(key); }, {{std::string(key), {Kept::Kind::Deleted, 0, {}}}});
}

void KeptPreferences::DeleteAll() {
  if (!clearAll_) {
    try {
      Store().DeleteAll();
      kept_.clear();
      return;
    } catch (const std::exception& e) {
      if (!keeping_) throw;
      LogError(std::string("preferences write failed; it is tried again: ") + e.what());
    }
  }
  // The clear outdates the writes kept before it; those made from now on collect in kept_ and are
  // replayed after it.
  kept_.clear();
  clearAll_ = true;
  if (failed_) failed_();
}

}  // namespace jollop::platform
