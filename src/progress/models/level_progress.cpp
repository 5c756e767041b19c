/*
 * Reads and writes level progress straight through the preferences, with no cached copy, so each
 * call works on the values stored at that moment. StoreResult records stars and score but unlocks
 * nothing; UnlockAfterWin and UnlockAfterPass move the unlocked level separately.
 */
#include "progress/models/level_progress.h"

#include <algorithm>

#include "platform/platform.h"

namespace jollop::progress {

int LevelProgress::NextLevel() {
  const int stored = platform::Prefs().GetInt(kNextLevel);
  return stored == 0 ? 1 : stored;
}

bool LevelProgress::UnlockAfterWin(int level) {
  if (level != NextLevel()) return false;
  platform::Prefs().SetInt(kNextLevel, level + 1);
  return true;
}

void LevelProgress::UnlockAfterPass(int level) {
  const int target = level == kLevelCount ? 1 : level + 1;
  // The target never lowers progress: passing level 3 with 10 stored gives target 4 and leaves 10.
  if (platform::Prefs().GetInt(kNextLevel) < target) platform::Prefs().SetInt(kNextLevel, target);
}

int LevelProgress::StoreResult(int level, int score, int score1, int score2, int score3) {
  auto& prefs = platform::Prefs();
  const std::string starsKey = StarsKey(level);
  const int stored = prefs.GetInt(starsKey);
  int stars = 0;
  if (score >= score3) {
    stars = 3;
    prefs.SetInt(starsKey, 3);
  } else if (score >= score2) {
    stars = 2;
    // A stored 3 survives a weaker replay, yet the return value is still this run's 2.
    if (stored <= 2) prefs.SetInt(starsKey, 2);
  } else if (score >= score1) {
    stars = 1;
    if (stored <= 1) prefs.SetInt(starsKey, 1);
  }
  // Independent of the stars: a score below score1 writes no star key but can still become the
  // best.
  if (score > prefs.GetInt(ScoreKey(level))) prefs.SetInt(ScoreKey(level), score);
  return stars;
}

void LevelProgress::StorePassedStars(int level) { platform::Prefs().SetInt(StarsKey(level), 3); }
int LevelProgress::Stars(int level) { return platform::Prefs().GetInt(StarsKey(level)); }
int LevelProgress::BestScore(int level) { return platform::Prefs().GetInt(ScoreKey(level)); }

int LevelProgress::LastSelectedLevel() {
  return std::clamp(platform::Prefs().GetInt(kLastLevel, 1), 1, kLevelCount);
}

void LevelProgress::SetLastSelectedLevel(int level) {
  platform::Prefs().SetInt(kLastLevel, std::clamp(level, 1, kLevelCount));
}

int LevelProgress::LoseLevelCount() { return std::max(0, platform::Prefs().GetInt(kLoseLevelNum)); }
void LevelProgress::SetLoseLevelCount(int count) { platform::Prefs().SetInt(kLoseLevelNum, std::max(0, count)); }

void LevelProgress::ResetProgress() {
  auto& prefs = platform::Prefs();
  prefs.SetInt(kLastLevel, 1);
  prefs.SetInt(kNextLevel, 0);
  // Best scores survive, so a replay after the reset earns stars anew but must beat the old score
  // to replace it.
  for (int level = 1; level <= kLevelCount; ++level) prefs.DeleteKey(StarsKey(level));
}

}  // namespace jollop::progress
