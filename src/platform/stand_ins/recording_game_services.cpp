/*
 * Plays the part of a game service by logging each request and deciding its outcome at once, while
 * the caller's callback is queued until Tick. Sign-in needs an earlier Initialize, and a score is
 * accepted only after a successful sign-in has been delivered. Accepted scores feed a map of
 * bests, which is written out whenever a best improves and a file is set.
 */
#include "platform/stand_ins/recording_game_services.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/log.h"

namespace jollop::platform::sim {

void RecordingGameServices::Tick(double) {
  // The queue is emptied before the callbacks run: one that signs in or reports again appends to a
  // fresh vector, not the one being looped over, and its result comes with the next Tick.
  auto results = std::exchange(results_, {});
  for (auto& result : results) result();
}

void RecordingGameServices::SignIn(std::function<void(bool success)> done) {
  ++signInAttempts_;
  // The outcome is fixed here, but signedIn_ changes only on delivery, so a score reported between
  // SignIn and the next Tick is refused. It is set before `done` runs, so the callback sees the
  // new state.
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
  const bool accepted = signedIn_ && reportsSucceed_;
  reports_.push_back({std::string(leaderboardId), score, accepted});
  if (accepted) {
    auto it = best_.find(leaderboardId);
    // Only a higher score is stored: with a best of 500, a report of 480 or 500 is still logged as
    // accepted but causes no write.
    if (it == best_.end() || it->second < score) {
      best_[std::string(leaderboardId)] = score;
      SaveLeaderboard();
    }
  }
  results_.push_back([accepted, done = std::move(done)] {
    if (done) done(accepted);
  });
}

void RecordingGameServices::SetLeaderboardFile(std::string path) {
  leaderboardFile_ = std::move(path);
  // Bests held so far are dropped, so scores from one file do not leak into another.
  best_.clear();
  std::ifstream in(leaderboardFile_);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const auto json = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) {
    LogWarning("game services: the leaderboard file " + leaderboardFile_ + " does not read; starting empty");
    return;
  }
  for (const auto& [id, score] : json.items())
    if (score.is_number_integer()) best_[id] = score.get<std::int64_t>();
}

std::optional<std::int64_t> RecordingGameServices::BestScore(std::string_view leaderboardId) const {
  auto it = best_.find(leaderboardId);
  if (it == best_.end()) return std::nullopt;
  return it->second;
}

void RecordingGameServices::SaveLeaderboard() const {
  if (leaderboardFile_.empty()) return;
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [id, score] : best_) json[id] = score;
  // Written beside and renamed over, so a crash leaves the old file or the new one.
  const std::string temp = leaderboardFile_ + ".tmp";
  {
    // The enclosing block closes the stream before the rename, which flushes the text and lets the
    // rename work on Windows, where an open file can block it.
    std::ofstream out(temp, std::ios::trunc);
    out << json.dump(2) << '\n';
    if (!out) {
      LogWarning("game services: cannot write the leaderboard file " + leaderboardFile_);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, leaderboardFile_, ec);
  if (ec) LogWarning("game services: cannot replace the leaderboard file " + leaderboardFile_ + ": " + ec.message());
}

}  // namespace jollop::platform::sim
