#pragma once
// Remote settings read from a local JSON file: one object whose integer members are
// the settings. A fetch reads the file after a delay counted by Tick(dt) and then runs
// the completion handlers; until a fetch succeeds every key answers its default.
// A failed fetch (missing or malformed file) keeps the values held before.
#include <map>
#include <string>
#include <vector>

#include "platform/remote_settings.h"

namespace jollop::platform::sim {

using IntegerSettings = std::map<std::string, int, std::less<>>;

// The integer members of a JSON object (whole numbers that fit 32 bits; others are left
// out). False, with the reason, when the text is not a JSON object.
bool ParseIntegerSettings(std::string_view text, IntegerSettings& out, std::string* reason);

class FileRemoteSettings final : public RemoteSettings {
 public:
  explicit FileRemoteSettings(std::string jsonPath, double fetchDelaySeconds = 0);

  void Tick(double dt);
  bool FetchPending() const { return pending_; }

  void AddCompletedHandler(RemoteSettingsCompleted handler) override;
  void FetchNow() override;
  int GetInt(std::string_view key, int fallback) const override;
  bool HasKey(std::string_view key) const override;

 private:
  void Complete();

  std::string path_;
  double delay_;
  double remaining_ = 0;
  bool pending_ = false;
  IntegerSettings values_;
  std::vector<RemoteSettingsCompleted> handlers_;
};

}  // namespace jollop::platform::sim
