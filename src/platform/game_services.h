#pragma once
// The game-services SDK: sign-in of the local player, the leaderboard screen and score
// reports. Results arrive on the main thread from the frame loop.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace jollop::platform {

struct GameServicesConfig {
  bool enableSavedGames = false;
  bool debugLog = false;
};

class GameServices {
 public:
  virtual ~GameServices() = default;
  // Sets the client up and makes it the active social platform.
  virtual void Initialize(const GameServicesConfig& config) = 0;
  virtual void SignIn(std::function<void(bool success)> done) = 0;
  virtual bool IsSignedIn() const = 0;
  virtual void ShowLeaderboard(std::string_view leaderboardId) = 0;
  virtual void ReportScore(std::int64_t score, std::string_view leaderboardId,
                           std::function<void(bool success)> done) = 0;
};

}  // namespace jollop::platform
