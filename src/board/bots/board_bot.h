#pragma once
// Players for the simulator, the benchmarks and the winnability tests. A bot looks at the
// board and names the cell it taps, or -1 when it sees no move.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "board/rules/game_model.h"
#include "board/rules/random.h"
#include "board/rules/tile_entity.h"

namespace jollop::board {

class BoardBot {
 public:
  virtual ~BoardBot() = default;
  virtual int ChooseMove(const GameModel& model) = 0;
  // An in-level booster to arm before the next tap (the tap then places it), if the bot
  // wants one; `stock` holds the boosters the player owns per kind.
  virtual std::optional<BoosterType> ChooseInLevelBooster(const GameModel& /*model*/,
                                                          const int (& /*stock*/)[kNumBoosterTypes]) {
    return std::nullopt;
  }
};

// Taps a uniformly random cell among those whose tap would make a move (a colour block with
// a same-kind neighbour, or a booster, not under ice).
class RandomBot final : public BoardBot {
 public:
  explicit RandomBot(std::uint64_t seed) : random_(seed) {}
  int ChooseMove(const GameModel& model) override;

 private:
  // IsMove, with the neighbours of each cell read from a table instead of worked out by
  // division.
  bool Probe(const GameModel& model, int idx) const;
  Random random_;
  std::vector<int> candidates_;
  // Per cell of a board of the size below, which neighbours exist: bit 0 up, 1 down,
  // 2 left, 3 right; and the neighbours in that order (the cell itself where there is none).
  std::vector<std::uint8_t> onBoard_;
  using Neighbours = std::array<std::int32_t, 4>;
  std::vector<Neighbours> neighbours_;
  int tableWidth_ = -1;
  int tableHeight_ = -1;
};

// How much destroying each kind of piece does for the open goals of a board: a kind an
// open collect goal wants is worth most. Computed once per decision.
struct GoalWeights {
  double kind[kNumBlockTypes];
  double ice = 0.5;
  bool wantCollectables = false;
  bool wantIce = false;
  // Per cell, the worth of clearing it for the open cover goal: cells near a cover change
  // the pieces around it (empty when no such goal is open).
  std::vector<float> nearIce;
  bool scoreGoal = false;
  static GoalWeights Of(const GameModel& model);
};

// One tap that makes a move: a whole group (tapped at its first tappable cell) or a
// booster with the cells of its own pattern (chains left out).
struct MoveCandidate {
  int tapCell = -1;
  bool booster = false;
  int first = 0;  // its cells are cells[first, first + count) of the finder's list
  int count = 0;
};

// Lists every move of a board. The lists are kept between calls, so finding moves does not
// allocate once they have grown.
class MoveFinder {
 public:
  // `random` supplies the draws of booster patterns (a colour bomb's random colour), taken
  // from a probe so the board's own sequence is left alone.
  void Find(const GameModel& model, Random& random);
  const std::vector<MoveCandidate>& moves() const { return moves_; }
  const int* CellsOf(const MoveCandidate& c) const { return cells_.data() + c.first; }
  // What a move does for the open goals.
  double Value(const GameModel& model, const GoalWeights& weights, const MoveCandidate& c) const;

 private:
  std::vector<MoveCandidate> moves_;
  std::vector<int> cells_;
  CellList group_;
  CellList seen_;
  std::vector<int> stack_;
};

// Takes the move that does most for the open goals (ties broken at random).
class GreedyBot final : public BoardBot {
 public:
  explicit GreedyBot(std::uint64_t seed) : random_(seed) {}
  int ChooseMove(const GameModel& model) override;

 private:
  Random random_;
  MoveFinder finder_;
};

// "greedy", "random" or "player" (the player model with its default profile); nothing for
// another name.
std::unique_ptr<BoardBot> MakeBot(std::string_view name, std::uint64_t seed);

// Whether tapping cell idx makes a move.
bool IsMove(const GameModel& model, int idx);

}  // namespace jollop::board
