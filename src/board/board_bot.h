#pragma once
// Players for the simulator, the benchmarks and the winnability tests. A bot looks at the
// board and names the cell it taps, or -1 when it sees no move.
#include <cstdint>
#include <memory>
#include <string_view>

#include "board/game_model.h"
#include "board/random.h"
#include "board/tile_entity.h"

namespace jollop::board {

class BoardBot {
 public:
  virtual ~BoardBot() = default;
  virtual int ChooseMove(const GameModel& model) = 0;
};

// Taps a uniformly random cell among those whose tap would make a move (a colour block with
// a same-kind neighbour, or a booster, not under ice).
class RandomBot final : public BoardBot {
 public:
  explicit RandomBot(std::uint64_t seed) : random_(seed) {}
  int ChooseMove(const GameModel& model) override;

 private:
  Random random_;
  std::vector<int> candidates_;
};

// Looks at every group and booster and takes the one that does most for the open goals.
class GreedyBot final : public BoardBot {
 public:
  explicit GreedyBot(std::uint64_t seed) : random_(seed) {}
  int ChooseMove(const GameModel& model) override;

 private:
  double Value(const GameModel& model, const CellList& cells, bool booster, int groupSize);
  Random random_;
  CellList group_;
  CellList seen_;
  std::vector<int> stack_;
};

// "greedy" or "random"; nothing for another name.
std::unique_ptr<BoardBot> MakeBot(std::string_view name, std::uint64_t seed);

// Whether tapping cell idx makes a move.
bool IsMove(const GameModel& model, int idx);

}  // namespace jollop::board
