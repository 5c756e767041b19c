#pragma once
// Game services that record what the game asked for. Sign-in and score-report results
// are delivered by Tick(), like the callbacks of a real SDK that arrive a frame later.
// With a leaderboard file, each leaderboard's best accepted score is kept on disk across
// runs, as the service's own leaderboard would keep it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/game_services.h"

namespace jollop::platform::sim {

class RecordingGameServices final : public GameServices {
 public:
  struct ScoreReport {
    std::string leaderboardId;
    std::int64_t score = 0;
    bool accepted = false;  // false when not signed in or reports are set to fail
  };

  explicit RecordingGameServices(bool signInSucceeds = true) : signInSucceeds_(signInSucceeds) {}

  void Tick(double dt = 0);

  void SetSignInSucceeds(bool succeed) { signInSucceeds_ = succeed; }
  void SetReportsSucceed(bool succeed) { reportsSucceed_ = succeed; }
  void SignOut() { signedIn_ = false; }

  const std::optional<GameServicesConfig>& Config() const { return config_; }
  int SignInAttempts() const { return signInAttempts_; }
  const std::vector<ScoreReport>& ScoreReports() const { return reports_; }
  const std::vector<std::string>& LeaderboardsShown() const { return leaderboardsShown_; }
  // Reads the best scores kept in `path` (a missing file is an empty leaderboard) and keeps
  // every later best there.
  void SetLeaderboardFile(std::string path);
  std::optional<std::int64_t> BestScore(std::string_view leaderboardId) const;

  void Initialize(const GameServicesConfig& config) override { config_ = config; }
  void SignIn(std::function<void(bool success)> done) override;
  bool IsSignedIn() const override { return signedIn_; }
  void ShowLeaderboard(std::string_view leaderboardId) override;
  void ReportScore(std::int64_t score, std::string_view leaderboardId,
                   std::function<void(bool success)> done) override;

 private:
  bool signInSucceeds_;
  bool reportsSucceed_ = true;
  bool signedIn_ = false;
  int signInAttempts_ = 0;
  std::optional<GameServicesConfig> config_;
  std::vector<ScoreReport> reports_;
  std::vector<std::string> leaderboardsShown_;
  std::vector<std::function<void()>> results_;
  std::string leaderboardFile_;
  std::map<std::string, std::int64_t, std::less<>> best_;

  void SaveLeaderboard() const;
};

}  // namespace jollop::platform::sim
