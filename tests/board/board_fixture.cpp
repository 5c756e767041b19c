#include "board/board_fixture.h"

#include <stdexcept>

namespace jollop::board::test {

namespace {
LevelTileEntry TileFor(char c, bool ice) {
  const BlockerType blocker = ice ? BlockerType::Ice : BlockerType::None;
  auto block = [&](BlockType t) {
    BlockTile tile;
    tile.type = t;
    tile.blockerType = blocker;
    return LevelTileEntry(tile);
  };
  auto booster = [&](BoosterType t) {
    BoosterTile tile;
    tile.type = t;
    tile.blockerType = blocker;
    return LevelTileEntry(tile);
  };
  switch (c) {
    case 'R': return block(BlockType::RandomBlock);
    case '.': return block(BlockType::Empty);
    case 'B': return block(BlockType::Ball);
    case 'S': return block(BlockType::Stone);
    case 'C': return block(BlockType::Collectable);
    case 'H': return booster(BoosterType::HorizontalBomb);
    case 'V': return booster(BoosterType::VerticalBomb);
    case 'D': return booster(BoosterType::Dynamite);
    case 'X': return booster(BoosterType::ColorBomb);
    default:
      if (c >= '1' && c <= '6') return block(static_cast<BlockType>(c - '1'));
      throw std::invalid_argument(std::string("unknown cell letter ") + c);
  }
}
}  // namespace

Level MakeLevel(const std::vector<std::string>& rows, const std::vector<std::string>& ice) {
  Level level;
  level.id = 1;
  level.height = static_cast<int>(rows.size());
  level.width = static_cast<int>(rows[0].size());
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      level.tiles.push_back(
          TileFor(rows[y][x], y < ice.size() && x < ice[y].size() && ice[y][x] == '*'));
  level.limitType = LimitType::Moves;
  level.limit = 10;
  level.availableColors = {ColorBlockType::ColorBlock1};
  level.score1 = 100;
  level.score2 = 200;
  level.score3 = 300;
  for (int b = 0; b < kNumBoosterTypes; ++b) level.availableBoosters.Set(static_cast<BoosterType>(b), true);
  // An open goal by default, so a move does not end the level.
  auto goal = std::make_shared<ReachScoreGoal>();
  goal->score = 1000000;
  level.goals.push_back(goal);
  return level;
}

char CellChar(const GameModel& m, int x, int y) {
  const TileEntity* e = m.At(x, y);
  if (e == nullptr) return ' ';
  const int k = static_cast<int>(e->kind());
  if (k < kNumColors) return static_cast<char>('1' + k);
  switch (e->kind()) {
    case PieceKind::Empty: return '.';
    case PieceKind::Ball: return 'B';
    case PieceKind::Stone: return 'S';
    case PieceKind::Collectable: return 'C';
    case PieceKind::HorizontalBomb: return 'H';
    case PieceKind::VerticalBomb: return 'V';
    case PieceKind::Dynamite: return 'D';
    case PieceKind::ColorBomb: return 'X';
    default: return '?';
  }
}

std::vector<std::string> Rows(const GameModel& m) {
  std::vector<std::string> rows;
  for (int y = 0; y < m.Height(); ++y) {
    std::string row;
    for (int x = 0; x < m.Width(); ++x) row += CellChar(m, x, y);
    rows.push_back(row);
  }
  return rows;
}

GameConfiguration PlainConfig() {
  GameConfiguration c;
  c.defaultTileScore = 10;
  BlockerScore ice;
  ice.type = BlockerType::Ice;
  ice.score = 20;
  c.tileScoreOverrides.push_back(ice);
  c.numExtraMoves = 5;
  c.numExtraTime = 30;
  return c;
}

Session::Session(Level level, GameConfiguration config, std::uint64_t seed, bool startPlay) {
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  driver = std::make_unique<BoardDriver>(std::move(level), std::move(config), seed, &recorder,
                                         &environment);
  driver->Start();
  if (startPlay) driver->Advance(BoardDriver::kGoalsPopupTime);
}

Session::~Session() { platform::SetCurrent({}); }

}  // namespace jollop::board::test
