#pragma once
// Saves that could not be written during play. Once start-up is over, a failed save does
// not stop the action that made it (a reward being paid, a popup closing): the record keeps
// its value in memory, the save is kept here and tried again, and the player is told once
// per spell of trouble. Before that (start-up) a failed save throws, and the start screen
// tells the player.
#include <functional>
#include <string>

namespace jollop::data {

class SaveRetry {
 public:
  // From the end of start-up on, failed saves are kept here instead of thrown.
  static void SetDeferring(bool deferring);
  static bool Deferring();
  // The save of `path` failed; `retry` tries it again (true once it is written). Replaces
  // an earlier retry of the same path. The first failure after all was well calls the
  // trouble handler.
  static void Failed(const std::string& path, std::function<bool()> retry);
  // Tries every kept save once; those written are dropped.
  static void RetryAll();
  static bool Pending();
  // Called once per spell of trouble (the game shows a notice).
  static void SetTroubleHandler(std::function<void()> handler);
};

}  // namespace jollop::data
