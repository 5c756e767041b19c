#pragma once
// An in-memory preferences store for the lives tests: integers and texts by key, with the
// same typed-read rules as the real store (a key holding the other type reads as fallback).
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/preferences.h"

namespace jollop::progress::testing {

class MemoryPreferences final : public platform::Preferences {
 public:
  int GetInt(std::string_view key, int fallback = 0) override {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return fallback;
    return std::get<int>(it->second);
  }
  void SetInt(std::string_view key, int value) override { values_[std::string(key)] = value; }
  std::string GetString(std::string_view key, std::string_view fallback = "") override {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::string(fallback);
    return std::get<std::string>(it->second);
  }
  void SetString(std::string_view key, std::string_view value) override {
    values_[std::string(key)] = std::string(value);
  }
  bool HasKey(std::string_view key) override { return values_.find(key) != values_.end(); }
  void DeleteKey(std::string_view key) override {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
  }
  void DeleteAll() override { values_.clear(); }

 private:
  std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
};

}  // namespace jollop::progress::testing
