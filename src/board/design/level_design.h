#pragma once
// The level design table: one row per level, written by a designer, read by the level tuner
// (jollop-levels) and by the simulator's report. A row names the chapter, the board shape,
// the mechanics in play, the goal kinds, the limit kind and the band of pass rates the
// player model should reach; the tuner turns it into a level file.
//
// The table is tab-separated text. Blank lines and lines starting with '#' are skipped; the
// first other line is the header. Columns, in order:
//   level     1-200
//   chapter   1-10
//   source    gen (built from this row), hand (resources-src/levels/hand/N.json, whose
//             board and goals are kept; the tuner sets its limit and star thresholds) or
//             fixed (that file shipped with its limit; the tuner measures it and sets
//             its star thresholds)
//   shape     rect, diamond, hourglass, cross, ring, arch, corners, pillars, stairs, heart,
//             zigzag or split, then the size WxH (e.g. "diamond 9x9")
//   colors    3-6 colours in play
//   mechanics "-" or a comma list: ice N, stone N, ball N, collectable N (on the board at
//             the start), chance N (percent chance a refill is a collectable), penalty N,
//             boosters N (placed at the start), nobonus (on a move limit the remaining
//             moves stay unused; by default they become boosters at a win, so faster
//             wins score more), flex N (percent by which the tuner may change the ice,
//             stones, balls and goal amounts to reach the band; default 20, 0 keeps
//             them exactly)
//   goals     comma list of score, color (one colour), colors (two colours), ice, ball,
//             stone, collect
//   limit     moves or time
//   target    pass-rate band in percent, "LO-HI"
//   note      free text for the designer
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board/level/level.h"

namespace jollop::board::design {

class DesignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Shape : std::uint8_t {
  Rect, Diamond, Hourglass, Cross, Ring, Arch, Corners, Pillars, Stairs, Heart, Zigzag, Split
};
std::string_view ShapeName(Shape s);

enum class GoalKind : std::uint8_t { Score, Color, Colors, Ice, Ball, Stone, Collect };
std::string_view GoalKindName(GoalKind g);

struct Mechanics {
  int ice = 0;
  int stone = 0;
  int ball = 0;
  int collectable = 0;
  int chance = 0;
  int penalty = 0;
  int boosters = 0;
  bool bonus = false;    // given explicitly ("bonus"); move levels have it anyway
  bool noBonus = false;
  int flex = 20;         // percent
};

struct DesignRow {
  int line = 0;  // in the table, for messages
  int level = 0;
  int chapter = 0;
  bool hand = false;
  bool fixed = false;  // a hand-made level shipped with its own limit
  Shape shape = Shape::Rect;
  int width = 0;
  int height = 0;
  int colors = 5;
  Mechanics mechanics;
  std::vector<GoalKind> goals;
  LimitType limit = LimitType::Moves;
  double targetLow = 0;  // shares, 0-1
  double targetHigh = 1;
  std::string note;
  double TargetMid() const { return (targetLow + targetHigh) / 2; }
  // Whether a won level turns its remaining moves into boosters.
  bool Bonus() const { return limit == LimitType::Moves && !mechanics.noBonus; }
};

// Throws DesignError naming the line and the fault.
std::vector<DesignRow> ParseDesignTable(std::string_view text);
std::vector<DesignRow> LoadDesignTable(const std::string& path);

// Whether the cell (x, y) of a board of the row's size is a hole of its shape.
bool IsShapeHole(Shape shape, int width, int height, int x, int y);

// How much each goal asks for; the tuner scales them.
struct GoalAmounts {
  int score = 0;
  int color = 0;   // per colour goal
  int collect = 0; // collectables to bring down
};

// Builds the board of a generated row: the shape's holes, then ice, stones, balls,
// collectables and boosters placed by `seed` (mirrored left to right, as designers
// like). Goals use `amounts`; ice, ball and stone goals ask for every one on the board.
// Limit and thresholds are left for the tuner.
Level BuildLevel(const DesignRow& row, std::uint64_t seed, const GoalAmounts& amounts);

// Starting amounts for a row's goals, from its board and chapter.
GoalAmounts StartingAmounts(const DesignRow& row, const Level& level);

}  // namespace jollop::board::design
