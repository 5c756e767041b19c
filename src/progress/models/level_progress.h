#pragma once
// The per-level progress kept in the preferences store: the highest unlocked level, the
// best stars and score of each level, the level last chosen on the map and the loss
// counter of the pass-level offer.
#include <string>

namespace jollop::progress {

class LevelProgress {
 public:
  static constexpr int kLevelCount = 200;
  static constexpr const char* kNextLevel = "next_level";
  static constexpr const char* kLastLevel = "last_level";
  static constexpr const char* kLoseLevelNum = "lose_level_num";
  static std::string StarsKey(int level) { return "level_stars_" + std::to_string(level); }
  static std::string ScoreKey(int level) { return "level_score_" + std::to_string(level); }

  // The highest unlocked level, 1-based: the stored "next_level", 1 when it is 0 or absent.
  static int NextLevel();
  // Unlock rule after a won level: when the level is the highest unlocked one, the next
  // level is unlocked. True when a new level was unlocked (the map shows it).
  static bool UnlockAfterWin(int level);
  // Pass-level unlock: target level + 1 (1 after the last level), stored only when the
  // stored value is smaller.
  static void UnlockAfterPass(int level);

  // Stars from the final score and the level's thresholds (score1 < score2 < score3):
  // stores the star key by the best-of rules and the score key when it is beaten.
  // Returns the stars of this result (0..3).
  static int StoreResult(int level, int score, int score1, int score2, int score3);
  // A level passed through the pass-level offer gets 3 stars.
  static void StorePassedStars(int level);
  static int Stars(int level);
  static int BestScore(int level);

  // The level last chosen on the map, 1..200 (1 when never chosen).
  static int LastSelectedLevel();
  static void SetLastSelectedLevel(int level);  // clamps to 1..200
  static int LoseLevelCount();
  static void SetLoseLevelCount(int count);     // stores max(0, count)

  // "last_level" = 1, "next_level" = 0 and the star keys of all levels deleted; scores,
  // coins, dollars and boosters are kept.
  static void ResetProgress();
};

}  // namespace jollop::progress
