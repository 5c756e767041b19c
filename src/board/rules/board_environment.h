#pragma once
// What the board needs from the rest of the game: the game manager's flags, the cash-out
// switch, the stage records and the global constants. The defaults keep everything in this
// object (no cash-out, 100 score per coin), which is what the simulator and tests use.
namespace jollop::board {

class BoardEnvironment {
 public:
  virtual ~BoardEnvironment() = default;
  virtual bool HaveCashOut() { return false; }
  // The level's stage record has its dollar reward taken.
  virtual bool IsDollarFinished(int /*levelId*/) { return false; }
  virtual int ScoreForOneCoin() { return 100; }
  virtual int SkipLevelScore() { return 0; }
  virtual int LoseLevelCount() { return loseLevelCount; }
  virtual bool IsPassLevel() { return isPassLevel; }
  virtual void SetPassLevel(bool value) { isPassLevel = value; }
  virtual void SetUnlockedNextLevel(bool value) { unlockedNextLevel = value; }
  // Play of an attempt began (the goals popup closed) / the attempt was won. An attempt
  // that began and was neither won nor charged a life is the game's to charge.
  virtual void OnAttemptStarted(int /*levelId*/) {}
  virtual void OnAttemptWon(int /*levelId*/) {}

  bool isPassLevel = false;
  bool unlockedNextLevel = false;
  int loseLevelCount = 0;
};

}  // namespace jollop::board
