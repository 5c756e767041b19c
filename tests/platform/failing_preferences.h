#pragma once
// A preferences store whose writes fail as a full disk makes them while `failing` is set;
// reads always reach the real store underneath. The real store is either borrowed (a
// store the test keeps) or owned (one opened for each launch the test plays).
#include <memory>
#include <string_view>

#include "platform/desktop/sqlite_preferences.h"
#include "platform/preferences.h"

namespace jollop::testing {

class FailingPreferences final : public platform::Preferences {
 public:
  FailingPreferences(platform::Preferences& real, const bool& failing) : real_(real), failing_(failing) {}
  FailingPreferences(std::unique_ptr<platform::Preferences> owned, const bool& failing)
      : owned_(std::move(owned)), real_(*owned_), failing_(failing) {}

  int GetInt(std::string_view k, int f) override { return real_.GetInt(k, f); }
  std::string GetString(std::string_view k, std::string_view f) override { return real_.GetString(k, f); }
  bool HasKey(std::string_view k) override { return real_.HasKey(k); }
  void SetInt(std::string_view k, int v) override { Check(), real_.SetInt(k, v); }
  void SetInts(const IntValues& v) override { Check(), real_.SetInts(v); }
  void SetString(std::string_view k, std::string_view v) override { Check(), real_.SetString(k, v); }
  void DeleteKey(std::string_view k) override { Check(), real_.DeleteKey(k); }
  void DeleteAll() override { Check(), real_.DeleteAll(); }

 private:
  void Check() const {
    if (failing_)
      throw platform::desktop::PreferencesUnavailable("preferences write failed: database or disk is full");
  }
  std::unique_ptr<platform::Preferences> owned_;
  platform::Preferences& real_;
  const bool& failing_;
};

}  // namespace jollop::testing
