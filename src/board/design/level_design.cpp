/*
 * Turns the text of the design table into checked rows, and a row into a playable board with its
 * goals. LoadDesignTable hands the file's text to ParseDesignTable, whose helpers each read one
 * cell and throw a RowError that is rethrown as a DesignError with the line number. BuildLevel
 * cuts the shape's holes, then lets one Placer scatter ice and pieces from a seeded random stream,
 * and sets the goals last, since some of them count what was really placed. StartingAmounts needs
 * a built board to count its playable cells, and its result is what BuildLevel takes as goal
 * amounts.
 */
#include "board/design/level_design.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "board/rules/random.h"

namespace jollop::board::design {

namespace {

// The position of a name is cast to Shape and back, so the order must match the enum.
constexpr std::string_view kShapes[] = {"rect", "diamond", "hourglass", "cross", "ring", "arch",
                                        "corners", "pillars", "stairs", "heart", "zigzag", "split"};
// Same rule as above, for GoalKind.
constexpr std::string_view kGoals[] = {"score", "color", "colors", "ice", "ball", "stone", "collect"};

// Dropping '\r' lets tables with Windows line ends parse like any other. The result is a view into
// the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Empty fields are kept: "a,,b" gives three parts and an empty string gives one. The parts point
// into s, so its text must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Carries only the fault. ParseDesignTable catches it and adds the line number, which the cell
// parsers do not know.
struct RowError {
  std::string text;
};

// Both bounds are inclusive. The whole text must be consumed, so "12x" is refused, and a number
// too large for an int fails with the same message.
int Number(std::string_view text, std::string_view what, int lo, int hi) {
  text = Trim(text);
  int v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    throw RowError{fmt::format("{} must be a whole number, got \"{}\"", what, text)};
  if (v < lo || v > hi) throw RowError{fmt::format("{} {} is outside {}-{}", what, v, lo, hi)};
  return v;
}

void ParseShape(std::string_view cell, DesignRow& row) {
  // Exactly one space may separate name and size; a second one makes a third part and is refused.
  const auto parts = Split(Trim(cell), ' ');
  if (parts.size() != 2) throw RowError{fmt::format("shape must be NAME WxH, got \"{}\"", cell)};
  const auto it = std::find(std::begin(kShapes), std::end(kShapes), parts[0]);
  if (it == std::end(kShapes)) throw RowError{fmt::format("unknown shape \"{}\"", parts[0])};
  row.shape = static_cast<Shape>(it - std::begin(kShapes));
  const auto size = Split(parts[1], 'x');
  if (size.size() != 2) throw RowError{fmt::format("size must be WxH, got \"{}\"", parts[1])};
  // The lower limit of 5 matters beyond this parser: IsShapeHole divides by the half height, which
  // is then at least 2.
  row.width = Number(size[0], "width", 5, 10);
  row.height = Number(size[1], "height", 5, 11);
}

void ParseMechanics(std::string_view cell, Mechanics& m) {
  cell = Trim(cell);
  // Leaves the defaults of Mechanics in place.
  if (cell == "-" || cell.empty()) return;
  for (std::string_view item : Split(cell, ',')) {
    item = Trim(item);
    const auto space = item.find(' ');
    // Without a space the position is npos, and the name becomes the whole item.
    const std::string_view name = item.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? "" : item.substr(space + 1);
    // Flags take no number: "bonus 3" misses this branch and ends as an unknown mechanic.
    if (name == "bonus" && value.empty()) {
      m.bonus = true;
      continue;
    }
    if (name == "nobonus" && value.empty()) {
      m.noBonus = true;
      continue;
    }
    // An empty item, as after a trailing comma, also ends here.
    if (value.empty()) throw RowError{fmt::format("mechanic \"{}\" needs a number", name)};
    // Most counts start at 1, so a mechanic is switched off by leaving it out. Naming one twice
    // keeps the last number.
    if (name == "ice") m.ice = Number(value, "ice", 1, 60);
    else if (name == "stone") m.stone = Number(value, "stone", 1, 20);
    else if (name == "ball") m.ball = Number(value, "ball", 1, 20);
    else if (name == "collectable") m.collectable = Number(value, "collectable", 0, 6);
    else if (name == "chance") m.chance = Number(value, "chance", 1, 100);
    else if (name == "penalty") m.penalty = Number(value, "penalty", 1, 5);
    else if (name == "boosters") m.boosters = Number(value, "boosters", 1, 6);
    else if (name == "flex") m.flex = Number(value, "flex", 0, 100);
    else throw RowError{fmt::format("unknown mechanic \"{}\"", name)};
  }
}

// Keeps the order of the cell, which becomes the order of the level's goals.
void ParseGoals(std::string_view cell, std::vector<GoalKind>& goals) {
  for (std::string_view item : Split(Trim(cell), ',')) {
    item = Trim(item);
    const auto it = std::find(std::begin(kGoals), std::end(kGoals), item);
    if (it == std::end(kGoals)) throw RowError{fmt::format("unknown goal \"{}\"", item)};
    const auto g = static_cast<GoalKind>(it - std::begin(kGoals));
    // A repeated kind would add the same goal to the level a second time.
    if (std::find(goals.begin(), goals.end(), g) != goals.end())
      throw RowError{fmt::format("goal \"{}\" given twice", item)};
    goals.push_back(g);
  }
  if (goals.empty()) throw RowError{"no goal"};
}

// "30-45" becomes 0.30 and 0.45. The low end must be strictly below the high end, so the band has
// some width.
void ParseTarget(std::string_view cell, DesignRow& row) {
  const auto parts = Split(Trim(cell), '-');
  if (parts.size() != 2) throw RowError{fmt::format("target must be LO-HI, got \"{}\"", cell)};
  const int lo = Number(parts[0], "target low", 1, 100);
  const int hi = Number(parts[1], "target high", 1, 100);
  if (lo >= hi) throw RowError{fmt::format("target {}-{} is empty", lo, hi)};
  row.targetLow = lo / 100.0;
  row.targetHigh = hi / 100.0;
}

}  // namespace

std::string_view ShapeName(Shape s) { return kShapes[static_cast<int>(s)]; }
std::string_view GoalKindName(GoalKind g) { return kGoals[static_cast<int>(g)]; }

// The first faulty row aborts the whole parse, so a caller gets every row or an exception.
std::vector<DesignRow> ParseDesignTable(std::string_view text) {
  std::vector<DesignRow> rows;
  bool header = true;
  int lineNo = 0;
  for (std::string_view line : Split(text, '\n')) {
    // Counted before blank and comment lines are skipped, so messages match the line in the file.
    ++lineNo;
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (header) {
      // The header's wording is not checked; the first line that is neither blank nor a comment is
      // dropped, even if it holds data.
      header = false;
      continue;
    }
    // The line was trimmed first, so tabs at its end are gone and an empty note simply leaves nine
    // cells.
    const auto cells = Split(trimmed, '\t');
    try {
      if (cells.size() < 9) throw RowError{fmt::format("{} cells, at least 9 expected", cells.size())};
      DesignRow row;
      row.line = lineNo;
      row.level = Number(cells[0], "level", 1, 200);
      row.chapter = Number(cells[1], "chapter", 1, 10);
      const std::string_view source = Trim(cells[2]);
      if (source != "gen" && source != "hand" && source != "fixed")
        throw RowError{fmt::format("source must be gen, hand or fixed, got \"{}\"", source)};
      // A fixed row counts as hand-made too; fixed only narrows it further.
      row.hand = source != "gen";
      row.fixed = source == "fixed";
      ParseShape(cells[3], row);
      row.colors = Number(cells[4], "colors", 3, 6);
      ParseMechanics(cells[5], row.mechanics);
      if (row.mechanics.bonus && row.mechanics.noBonus) throw RowError{"bonus and nobonus contradict each other"};
      ParseGoals(cells[6], row.goals);
      const std::string_view limit = Trim(cells[7]);
      if (limit != "moves" && limit != "time") throw RowError{fmt::format("limit must be moves or time, got \"{}\"", limit)};
      row.limit = limit == "moves" ? LimitType::Moves : LimitType::Time;
      ParseTarget(cells[8], row);
      if (cells.size() > 9) row.note = std::string(Trim(cells[9]));
      // Levels run from 1 without gaps, so level n is found at index n - 1.
      if (!rows.empty() && row.level != rows.back().level + 1)
        throw RowError{fmt::format("level {} follows level {}", row.level, rows.back().level)};
      if (rows.empty() && row.level != 1) throw RowError{"the first row must be level 1"};
      rows.push_back(std::move(row));
    } catch (const RowError& e) {
      throw DesignError(fmt::format("line {}: {}", lineNo, e.text));
    }
  }
  return rows;
}

std::vector<DesignRow> LoadDesignTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DesignError("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return ParseDesignTable(text.str());
  } catch (const DesignError& e) {
    throw DesignError(path + ": " + e.what());
  }
}

bool IsShapeHole(Shape shape, int w, int h, int x, int y) {
  // Distances from the centre in cells, and the mirrored column.
  const double cx = (w - 1) / 2.0;
  // The centre lies between two cells on an even side: width 9 has centre 4, width 8 has 3.5, so
  // its two middle columns both have a distance of 0.5.
  const double cy = (h - 1) / 2.0;
  const double dx = std::abs(x - cx);
  const double dy = std::abs(y - cy);
  const int mx = std::min(x, w - 1 - x);  // 0 at either edge
  const int my = std::min(y, h - 1 - y);
  switch (shape) {
    case Shape::Rect:
      return false;
    case Shape::Diamond:
      // On 9x9 the edge column has dx 4: one row off the centre gives 0.89 + 0.22 = 1.11 and
      // stays, two rows off gives 1.33 and is a hole.
      return dx / (cx + 0.5) + dy / (cy + 0.5) > 1.15;
    // On 9x9 the limit for dx is 1.21 in the middle row, 2.61 two rows away and 4.01 at the top,
    // where nothing is cut. The added 0.01 keeps rounding from cutting a cell right on the limit.
    case Shape::Hourglass:
      // The waist narrows to the middle three columns.
      return dx > 1.2 + (cx - 1.2) * (dy / cy) + 0.01;
    case Shape::Cross:
      // On 9x9 both limits are 2, which cuts a 2x2 block from each corner.
      return dx > w / 6.0 + 0.5 && dy > h / 6.0 + 0.5;
    case Shape::Ring:
      // One column by three rows when both sides are odd; two columns by four rows when both are
      // even.
      return dx < 1 && dy < 1.6;
    case Shape::Arch:
      return dx < 1.6 && y >= h - 3;
    case Shape::Corners:
      // Three cells at each corner: the corner itself and its two neighbours along the edges.
      return mx + my < 2;
    case Shape::Pillars:
      // Single holes in every other row; on 9x9 they are at columns 1, 4 and 7 of rows 2, 4 and 6.
      return (mx == 1 || std::abs(x - cx) < 0.6) && y >= 2 && y <= h - 3 && (y % 2 == 0);
    case Shape::Stairs:
      // Six cells each at the bottom left and the top right. This shape is not its own mirror
      // image.
      return x + (h - 1 - y) < 3 || (w - 1 - x) + y < 3;
    case Shape::Heart:
      // The top row loses its corners and its middle. The last three rows lose one, two and three
      // cells on each side, so width 9 ends in three cells.
      return (y == 0 && (mx == 0 || dx < 0.6)) || (y >= h - 3 && mx < y - (h - 4));
    case Shape::Zigzag:
      // Notches alternate between the left edge (rows 1, 5, 9) and the right edge (rows 3, 7), and
      // the four corners go as well.
      return (y % 4 == 1 && x == 0) || (y % 4 == 3 && x == w - 1) || (my == 0 && mx == 0);
    case Shape::Split:
      // Two full rows at the top and two at the bottom still join the halves.
      return dx < 0.6 && y >= 2 && y <= h - 3;
  }
  return false;
}

namespace {

// Cells of the left half (and the middle column), as placement candidates that mirror.
struct Placer {
  const DesignRow& row;
  Level& level;
  // One stream serves all placements, so changing their order or number changes every later
  // position for the same seed.
  Random random;
  // Shared by successive Place calls, which keeps their pieces off each other's cells.
  std::vector<bool> taken;

  // Cells off the board count as holes, so Free sees a board edge as a wall. The bounds are tested
  // before the tile is read.
  bool Hole(int x, int y) const {
    return x < 0 || y < 0 || x >= level.width || y >= level.height ||
           IsHoleTile(level.tiles[static_cast<std::size_t>(x + y * level.width)]);
  }
  // Free and not walled in by holes: a cell with fewer than two open neighbours can hardly
  // join a group, so an obstacle there would decide the level on its own.
  bool Free(int idx) const {
    const int x = idx % level.width;
    const int y = idx / level.width;
    if (taken[static_cast<std::size_t>(idx)] || Hole(x, y)) return false;
    const int open = !Hole(x - 1, y) + !Hole(x + 1, y) + !Hole(x, y - 1) + !Hole(x, y + 1);
    return open >= 2;
  }
  // Picks a cell in rows [top, bottom] and its mirror; returns the cells placed.
  std::vector<int> PickPair(int top, int bottom) {
    const int w = level.width;
    for (int tries = 0; tries < 400; ++tries) {
      // Width 9 draws columns 0-4, where 4 is its own mirror; width 8 draws 0-3.
      const int x = random.Range(0, (w + 1) / 2);
      const int y = random.Range(top, bottom + 1);
      const int a = x + y * w;
      const int b = (w - 1 - x) + y * w;
      // Both ends are tested because some shapes, such as the stairs, have a hole on one side
      // only.
      if (!Free(a) || !Free(b)) continue;
      taken[static_cast<std::size_t>(a)] = true;
      taken[static_cast<std::size_t>(b)] = true;
      return a == b ? std::vector<int>{a} : std::vector<int>{a, b};
    }
    return {};
  }
  // Places `count` cells (as mirrored pairs, an odd one on the middle column if it can).
  std::vector<int> Place(int count, int top, int bottom) {
    std::vector<int> cells;
    int misses = 0;
    // Gives up after 50 failed searches of 400 draws each, so a crowded board may get fewer pieces
    // than asked.
    while (static_cast<int>(cells.size()) < count && misses < 50) {
      auto pair = PickPair(top, bottom);
      if (pair.empty()) {
        ++misses;
        continue;
      }
      // Only a pair can overshoot, since the loop runs while at least one cell is wanted; pair[1]
      // therefore exists.
      if (static_cast<int>(cells.size() + pair.size()) > count) {
        // One cell short: keep one of the two, unmark the other.
        taken[static_cast<std::size_t>(pair[1])] = false;
        pair.pop_back();
      }
      cells.insert(cells.end(), pair.begin(), pair.end());
    }
    return cells;
  }
};

// The blocker is read before the tile is replaced, so ice laid earlier stays on the new piece.
void SetBlock(Level& level, int idx, BlockType type) {
  auto& t = level.tiles[static_cast<std::size_t>(idx)];
  const BlockerType blocker = BlockerOf(t);
  BlockTile b;
  b.type = type;
  b.blockerType = blocker;
  t = b;
}

}  // namespace

Level BuildLevel(const DesignRow& row, std::uint64_t seed, const GoalAmounts& amounts) {
  Level level;
  level.id = row.level;
  level.width = row.width;
  level.height = row.height;
  const int w = row.width;
  const int h = row.height;
  level.tiles.resize(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BlockTile t;
      t.type = IsShapeHole(row.shape, w, h, x, y) ? BlockType::Empty : BlockType::RandomBlock;
      level.tiles[static_cast<std::size_t>(x + y * w)] = t;
    }
  // Adding the level number gives different levels different streams for the same seed. The
  // product may wrap around, which is well defined for unsigned numbers.
  Placer place{row, level, Random(seed * 0x2545F4914F6CDD1DULL + static_cast<std::uint64_t>(row.level)),
               std::vector<bool>(static_cast<std::size_t>(w * h), false)};
  const Mechanics& m = row.mechanics;
  // Ice lies on the lower rows first, where it takes longest to reach; it may share a cell
  // with another piece, so its cells stay free for them.
  {
    // On 9x9 ice starts at row 3; with more than 27 pieces it may use the whole board, because the
    // lower rows could run out of room.
    const auto ice = place.Place(m.ice, std::max(0, h / 3 - (m.ice > w * h / 3 ? h / 3 : 0)), h - 1);
    for (int idx : ice) {
      auto& t = level.tiles[static_cast<std::size_t>(idx)];
      std::visit([](auto& tile) { tile.blockerType = BlockerType::Ice; }, t);
    }
    // Without this reset the pieces below could not share a cell with ice.
    std::fill(place.taken.begin(), place.taken.end(), false);
  }
  // Stones never in the top row, so every column keeps a refill.
  for (int idx : place.Place(m.stone, 1, h - 1)) SetBlock(level, idx, BlockType::Stone);
  // Balls stay out of the bottom row, and collectables start in the upper part: rows 0-3 on a
  // board 9 high.
  for (int idx : place.Place(m.ball, 0, h - 2)) SetBlock(level, idx, BlockType::Ball);
  for (int idx : place.Place(m.collectable, 0, std::max(0, h / 3))) SetBlock(level, idx, BlockType::Collectable);
  {
    const BoosterType kinds[] = {BoosterType::HorizontalBomb, BoosterType::VerticalBomb, BoosterType::Dynamite,
                                 BoosterType::ColorBomb};
    // The seed picks the first kind and the rest follow in turn: seed 42 starts at index 2, so
    // dynamite, colour bomb, horizontal bomb and so on.
    int k = static_cast<int>(seed % 4);
    for (int idx : place.Place(m.boosters, 1, h - 2)) {
      BoosterTile b;
      b.type = kinds[k++ % 4];
      // Carries the ice over, as SetBlock does for blocks.
      b.blockerType = BlockerOf(level.tiles[static_cast<std::size_t>(idx)]);
      level.tiles[static_cast<std::size_t>(idx)] = b;
    }
  }

  for (int c = 0; c < row.colors; ++c) level.availableColors.push_back(static_cast<ColorBlockType>(c));
  level.limitType = row.limit;
  level.penalty = m.penalty;
  level.awardBoostersWithRemainingMoves = row.Bonus();
  // A colour bomb per move left clears the most, so a faster win scores clearly more.
  level.awardedBoosterType = row.Bonus() ? BoosterType::ColorBomb : static_cast<BoosterType>(row.level % 4);
  level.collectableChance = m.chance;
  for (int b = 0; b < kNumBoosterTypes; ++b) level.availableBoosters.Set(static_cast<BoosterType>(b), true);

  // Counted on the finished board, not taken from the row, because Place may fall short and a goal
  // must not ask for more than is there.
  int ice = 0, balls = 0, stones = 0;
  for (const auto& t : level.tiles) {
    ice += BlockerOf(t) == BlockerType::Ice ? 1 : 0;
    if (const auto* b = std::get_if<BlockTile>(&t)) {
      balls += b->type == BlockType::Ball ? 1 : 0;
      stones += b->type == BlockType::Stone ? 1 : 0;
    }
  }
  // Seed 42 with four colours gives 42 >> 3 = 5, and 5 % 4 = 1. Dropping the low bits means eight
  // seeds in a row share the first colour.
  const int firstColor = static_cast<int>((seed >> 3) % static_cast<std::uint64_t>(row.colors));
  for (const GoalKind g : row.goals) {
    switch (g) {
      case GoalKind::Score: {
        auto goal = std::make_shared<ReachScoreGoal>();
        goal->score = amounts.score;
        level.goals.push_back(goal);
        break;
      }
      case GoalKind::Color:
      case GoalKind::Colors: {
        for (int c = 0; c < (g == GoalKind::Colors ? 2 : 1); ++c) {
          auto goal = std::make_shared<CollectBlockGoal>();
          // The remainder wraps around: with four colours and a first colour of 3, a two-colour
          // goal asks for 3 and 0. At least three colours are in play, so the two differ.
          goal->blockType = static_cast<BlockType>((firstColor + c) % row.colors);
          goal->amount = amounts.color;
          level.goals.push_back(goal);
        }
        break;
      }
      case GoalKind::Ice: {
        auto goal = std::make_shared<CollectBlockerGoal>();
        goal->blockerType = BlockerType::Ice;
        goal->amount = ice;
        level.goals.push_back(goal);
        break;
      }
      case GoalKind::Ball:
      case GoalKind::Stone: {
        auto goal = std::make_shared<CollectBlockGoal>();
        goal->blockType = g == GoalKind::Ball ? BlockType::Ball : BlockType::Stone;
        goal->amount = g == GoalKind::Ball ? balls : stones;
        level.goals.push_back(goal);
        break;
      }
      case GoalKind::Collect: {
        auto goal = std::make_shared<CollectBlockGoal>();
        goal->blockType = BlockType::Collectable;
        // Comes from the caller rather than a count of the board, since refills can bring more
        // collectables later.
        goal->amount = amounts.collect;
        level.goals.push_back(goal);
        break;
      }
    }
  }
  return level;
}

// Reads only which tiles are holes, and those depend on the row alone, so a board built with any
// seed and amounts will do.
GoalAmounts StartingAmounts(const DesignRow& row, const Level& level) {
  int playable = 0;
  for (const auto& t : level.tiles) playable += IsHoleTile(t) ? 0 : 1;
  GoalAmounts a;
  // Harder chapters ask for more; fewer colours make each colour more common.
  const double grow = 1.0 + 0.06 * (row.chapter - 1);
  // With 60 playable cells in chapter 6, grow is 1.3 and the score is 1404, rounded to 1400.
  a.score = static_cast<int>(std::lround(playable * 18 * grow / 10.0)) * 10;
  // The same board asks for 27 blocks with five colours and 34 with four.
  a.color = static_cast<int>(std::lround(playable * 0.35 * grow * 5.0 / row.colors));
  // Three collectables at the start with a refill chance in chapter 6 give 3 + 1 + 6 / 4 = 5, as
  // the division drops the fraction.
  a.collect = std::max(row.mechanics.collectable, 2) + (row.mechanics.chance > 0 ? 1 + row.chapter / 4 : 0);
  return a;
}

}  // namespace jollop::board::design
