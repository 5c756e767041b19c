#pragma once
// A preferences store that outlives the faults of the store under it. Opening the real
// store may fail for reasons outside it (a full disk, permission, an I/O error): TryOpen
// says why and tries again on every call until it opens. Once KeepFailedWrites was called
// (start-up is over), a write that fails does not stop the action that made it: the value
// is kept here, reads see it, the owner is told, and RetryKeptWrites writes it later; before
// that a failed write throws, as the real store does.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/preferences.h"

namespace jollop::platform {

class KeptPreferences final : public Preferences {
 public:
  // Makes the real store, or fills `fault` and returns null.
  using Opener = std::function<std::unique_ptr<Preferences>(OpenFault& fault)>;
  explicit KeptPreferences(Opener open);

  std::optional<OpenFault> TryOpen() override;
  void KeepFailedWrites(std::function<void()> failed) override;
  bool RetryKeptWrites() override;
  // Writes waiting for RetryKeptWrites.
  std::size_t KeptWrites() const { return kept_.size() + (clearAll_ ? 1 : 0); }

  int GetInt(std::string_view key, int fallback = 0) override;
  void SetInt(std::string_view key, int value) override;
  void SetInts(const IntValues& values) override;
  std::string GetString(std::string_view key, std::string_view fallback = "") override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;

 private:
  // One kept write of a key: its newest value, or its deletion.
  struct Kept {
    enum class Kind { Int, Text, Deleted } kind = Kind::Deleted;
    int number = 0;
    std::string text;
  };
  Preferences& Store();
  const Kept* Find(std::string_view key) const;
  // Runs `write` on the store; a failure while keeping records `kept` for each key instead.
  void Write(const std::function<void(Preferences&)>& write, const std::map<std::string, Kept, std::less<>>& kept);

  Opener open_;
  std::unique_ptr<Preferences> store_;
  std::optional<OpenFault> fault_;
  bool keeping_ = false;
  std::function<void()> failed_;
  bool clearAll_ = false;  // a DeleteAll waits before the kept values
  std::map<std::string, Kept, std::less<>> kept_;
};

}  // namespace jollop::platform
