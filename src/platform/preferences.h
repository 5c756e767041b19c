#pragma once
// The player-preferences store: small integers and strings by key.
// Every set is durable when it returns (the desktop store commits each write).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
};

}  // namespace jollop::platform
