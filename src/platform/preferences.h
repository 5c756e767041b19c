#pragma once
// The player-preferences store: small integers and strings by key.
// Every set is durable when it returns (the desktop store commits each write).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace jollop::platform {

class Preferences {
 public:
  virtual ~Preferences() = default;
  // The stored integer, or `fallback` when the key is absent or holds text.
  virtual int GetInt(std::string_view key, int fallback = 0) = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  // Sets several integers as one durable step: after a crash at any moment the store holds
  // all of them or none. A store that cannot do better sets them one by one.
  using IntValues = std::vector<std::pair<std::string, int>>;
  virtual void SetInts(const IntValues& values) {
    for (const auto& [key, value] : values) SetInt(key, value);
  }
  // The stored text, or `fallback` when the key is absent or holds an integer.
  virtual std::string GetString(std::string_view key, std::string_view fallback = "") = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;

  // For a store that can fail for reasons outside it (a full disk, permission, an I/O
  // error); a store that cannot fail keeps these defaults.
  struct OpenFault {
    std::string folder;   // where the store lives
    FileStore::WriteProblem problem = FileStore::WriteProblem::Failing;
    std::string message;  // for the log
  };
  // Nothing when the store can be used; else why not. A store whose opening failed tries
  // again here.
  virtual std::optional<OpenFault> TryOpen() { return std::nullopt; }
  // From now on a write that fails is kept instead of thrown: reads see it, `failed` is
  // called, and RetryKeptWrites writes what is kept again (true once nothing is left).
  virtual void KeepFailedWrites(std::function<void()> failed) { (void)failed; }
  virtual bool RetryKeptWrites() { return true; }
};

}  // namespace jollop::platform
