#pragma once
// The player model used to calibrate levels: a greedy player that sometimes errs, looks one
// move ahead, taps boosters as soon as they appear, now and then taps a block that has no
// match, and may spend in-level boosters when a level is about to be lost: the kind and the
// cell whose pattern would clear the most for the open goals.
#include <cstdint>
#include <optional>
#include <vector>

#include "board/bots/board_bot.h"

namespace jollop::board {

struct PlayerProfile {
  // Chance that a turn takes a move at random instead of the best one.
  double mistakeRate = 0.12;
  // 0 judges a move on what it destroys; 1 also on the best move it leaves on the settled
  // board (before the refill, which a player cannot see).
  int lookAhead = 1;
  // Chance that a booster on the board is tapped at once, whatever else the board offers.
  double boosterTapRate = 0.6;
  // Chance that a turn is a tap on a block without a matching neighbour (the penalty tap).
  double penaltyTapRate = 0.02;
  // In-level boosters the player owns of each kind offered by the level; they are spent
  // when the level is close to being lost with goals open.
  int boosterStock = 0;
};

class PlayerBot final : public BoardBot {
 public:
  PlayerBot(std::uint64_t seed, const PlayerProfile& profile) : random_(seed), profile_(profile) {}
  int ChooseMove(const GameModel& model) override;
  std::optional<BoosterType> ChooseInLevelBooster(const GameModel& model,
                                                  const int (&stock)[kNumBoosterTypes]) override;
  const PlayerProfile& profile() const { return profile_; }

 private:
  // Best value of a move on the board left by candidate c once it has settled.
  double FollowUp(const GameModel& model, const GoalWeights& weights, const MoveCandidate& c);
  int LoneBlock(const GameModel& model);
  // A cell for an armed in-level booster when the chosen one no longer takes it: where the
  // best group is.
  int PlacementCell(const GameModel& model, const GoalWeights& weights);
  // What setting off a booster of `kind` placed on `cell` would clear, by the open goals.
  double PatternValue(const GameModel& model, const GoalWeights& weights, BoosterType kind, int cell) const;
  double CellWorth(const GameModel& model, const GoalWeights& weights, int cell) const;

  Random random_;
  PlayerProfile profile_;
  MoveFinder finder_;
  bool placing_ = false;
  int placeCell_ = -1;
  std::vector<std::int8_t> grid_;
  std::vector<std::int8_t> after_;
  std::vector<std::uint32_t> mark_;
  std::uint32_t markGeneration_ = 0;
  std::vector<int> stack_;
  std::vector<int> lone_;
};

}  // namespace jollop::board
