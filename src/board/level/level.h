/*
 * Defines the data of one level and the goals that judge an attempt. A goal holds just its target
 * and compares it with the counts in the GameState passed to it, so the same goal object can serve
 * the rules and the HUD. The member defaults are what remains when a level file leaves a key out.
 */
#pragma once
// The level record read from "Levels/<n>": board layout, limit, goals and star thresholds.
#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "board/rules/board_types.h"
#include "board/rules/game_state.h"

namespace jollop::board {

// The part shared by both tile kinds: a blocker can lie on a block or on a booster.
struct LevelTile {
  BlockerType blockerType = BlockerType::None;
};
struct BlockTile : LevelTile {
  BlockType type = BlockType::Block1;
};
struct BoosterTile : LevelTile {
  BoosterType type = BoosterType::HorizontalBomb;
};
// One entry of `tiles`: a block tile or a booster tile.
using LevelTileEntry = std::variant<BlockTile, BoosterTile>;

BlockerType BlockerOf(const LevelTileEntry& tile);
bool IsHoleTile(const LevelTileEntry& tile);

class Goal {
 public:
  virtual ~Goal() = default;
  virtual bool IsComplete(const GameState& state) const = 0;
  virtual std::string Description() const = 0;
};

class ReachScoreGoal final : public Goal {
 public:
  int score = 0;
  // Reaching the target exactly is enough, and a score beyond it still counts.
  bool IsComplete(const GameState& state) const override { return state.score >= score; }
  std::string Description() const override;
};

class CollectBlockGoal final : public Goal {
 public:
  BlockType blockType = BlockType::Block1;
  int amount = 0;
  bool IsComplete(const GameState& state) const override {
    return state.Blocks(blockType) >= amount;
  }
  std::string Description() const override;
};

class CollectBlockerGoal final : public Goal {
 public:
  BlockerType blockerType = BlockerType::None;
  int amount = 0;
  bool IsComplete(const GameState& state) const override {
    return state.Blockers(blockerType) >= amount;
  }
  std::string Description() const override;
};

// Booster-keyed map of the file format; `present` tells which keys the map holds.
template <typename V>
struct BoosterMap {
  std::array<V, kNumBoosterTypes> value{};
  std::array<bool, kNumBoosterTypes> present{};
  bool Has(BoosterType t) const { return present[static_cast<int>(t)]; }
  // Does not look at `present`: a key that was not set yields 0 or false for the number and flag
  // maps, so use Has where the difference matters.
  const V& operator[](BoosterType t) const { return value[static_cast<int>(t)]; }
  void Set(BoosterType t, V v) {
    value[static_cast<int>(t)] = v;
    // Set marks the key as held even when the value is 0 or false.
    present[static_cast<int>(t)] = true;
  }
  bool Full() const {
    for (bool p : present)
      if (!p) return false;
    return true;
  }
};

struct Level {
  int id = 0;
  int width = 0;
  int height = 0;
  // Holds width x height entries once read from a file, holes included.
  std::vector<LevelTileEntry> tiles;
  LimitType limitType = LimitType::Moves;
  int limit = 0;
  int penalty = 0;
  // Shared and const: holders such as the HUD's counters keep a goal alive but cannot change it.
  std::vector<std::shared_ptr<const Goal>> goals;
  std::vector<ColorBlockType> availableColors;
  int score1 = 0;
  int score2 = 0;
  int score3 = 0;
  bool awardBoostersWithRemainingMoves = false;
  BoosterType awardedBoosterType = BoosterType::HorizontalBomb;
  int collectableChance = 0;
  BoosterMap<bool> availableBoosters;
};

}  // namespace jollop::board
