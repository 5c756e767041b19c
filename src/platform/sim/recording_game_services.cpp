/*
 * Simulates game services by recording calls and queuing their results. SignIn and ReportScore
 * decide the outcome at once, but callbacks run only in the next Tick.
 */
#include "platform/sim/recording_game_services.h"

#include <utility>

namespace jollop::platform::sim {

void RecordingGameServices::Tick(double) {
  // The queue is emptied before the callbacks run, so a request made inside one adds to a fresh
  // queue and is answered on the following Tick.
  auto results = std::exchange(results_, {});
  for (auto& result : results) result();
}

void RecordingGameServices::SignIn(std::function<void(bool success)> done) {
  ++signInAttempts_;
  const bool success = config_.has_value() && signInSucceeds_;
  results_.push_back([this, success, done = std::move(done)] {
    signedIn_ = success;
    if (done) done(success);
  });
}

void RecordingGameServices::ShowLeaderboard(std::string_view leaderboardId) {
  leaderboardsShown_.emplace_back(leaderboardId);
}

void RecordingGameServices::ReportScore(std::int64_t score, std::string_view leaderboardId,
                                        std::function<void(bool success)> done) {
  // Uses the sign-in state at the time of the call: a report made after SignIn but before its Tick
  // is refused.
  const bool accepted = signedIn_ && reportsSucceed_;
  reports_.push_back({std::string(leaderboardId), score, accepted});
  results_.push_back([accepted, done = std::move(done)] {
    if (done) done(accepted);
  });
}

}  // namespace jollop::platform::sim
