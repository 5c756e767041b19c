/*
 * Implements the preferences interface on a map from key to either an int or a string. Nothing is
 * saved, so the values last as long as the object does.
 */
#pragma once
// A preferences store held in memory, for the simulator and tests.
#include <map>
#include <string>
#include <variant>

#include "platform/preferences.h"

namespace jollop::board {

class MemoryPreferences final : public platform::Preferences {
 public:
  // An entry of the other type counts as absent: a key holding the string "5" yields the fallback,
  // without conversion.
  int GetInt(std::string_view key, int fallback = 0) override {
    const auto it = values_.find(std::string(key));
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return fallback;
    return std::get<int>(it->second);
  }
  // Replaces whatever the key held, even a string, so the last write also decides the entry's
  // type.
  void SetInt(std::string_view key, int value) override { values_[std::string(key)] = value; }
  std::string GetString(std::string_view key, std::string_view fallback = "") override {
    const auto it = values_.find(std::string(key));
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second))
      return std::string(fallback);
    return std::get<std::string>(it->second);
  }
  void SetString(std::string_view key, std::string_view value) override {
    values_[std::string(key)] = std::string(value);
  }
  // True for either type, so a getter of the other type can still return its fallback.
  bool HasKey(std::string_view key) override { return values_.count(std::string(key)) != 0; }
  void DeleteKey(std::string_view key) override { values_.erase(std::string(key)); }
  void DeleteAll() override { values_.clear(); }

 private:
  std::map<std::string, std::variant<int, std::string>> values_;
};

}  // namespace jollop::board
