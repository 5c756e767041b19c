// jollop-sim check: static faults of each level, boards the bot never wins, and stars or
// levels the games show to be unreachable or trivial.
#include <algorithm>

#include <fmt/format.h>

#include "board/bots/board_batch.h"
#include "board/bots/level_check.h"
#include "board/level/level_format.h"
#include "board/scene/game_scene.h"
#include "board/scene/game_scene_setup.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/headless_host.h"
#include "platform/desktop/resource_location.h"
#include "sim_commands.h"

namespace jollop::sim {

using namespace jollop::board;

namespace {

// Window shapes the game supports: phones from 16:9 to 19.5:9 and a 4:3 tablet.
struct Shape {
  int width, height;
};
constexpr Shape kShapes[] = {{1080, 1920}, {1080, 2340}, {1536, 2048}};
// A board drawn below this share of its configured zoom is worth a designer's look.
constexpr float kLeastFitScale = 0.8f;

// The HUD panel `path` on the screen, from its rectangle's corners.
bool ScreenBox(engine::Host& host, const char* path, engine::Rect& box) {
  const engine::Node* node = host.Find(path);
  if (node == nullptr) return false;
  const engine::Rect r = node->LocalRect();
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const engine::Vec2 c : {r.min(), r.max(), engine::Vec2{r.x, r.y + r.height}, engine::Vec2{r.x + r.width, r.y}}) {
    const engine::Vec2 p = node->TransformPoint({c.x, c.y, 0}).xy();
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  box = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// Cells whose centre the top bar or the booster bar covers, at each window shape, on the
// board scene as the game builds it.
std::vector<std::string> CellsUnderTheHud(const Level& level, const GameConfiguration& config) {
  std::vector<std::string> out;
  for (const Shape& shape : kShapes) {
    engine::HeadlessHost h({shape.width, shape.height, platform::desktop::FindResourceDirectory()});
    GameSceneSetup setup;
    setup.levelRecord = level;
    setup.configRecord = config;
    setup.seed = 1;
    setup.fixedSeed = true;
    h.host().RegisterScene("GameScene", [setup](engine::Scene& scene) { BuildGameScene(scene, setup); });
    h.host().LoadScene("GameScene");
    h.StepFrames(3);
    GameScene* scene = GameScene::Instance();
    if (scene == nullptr || !scene->loaded()) continue;
    engine::Rect top, bar;
    const bool hasTop = ScreenBox(h.host(), "GameCanvas/Hud/TopBar", top);
    const bool hasBar = ScreenBox(h.host(), "GameCanvas/Hud/BoosterBar", bar);
    int covered = 0;
    std::string first;
    for (int i = 0; i < scene->model().CellCount(); ++i) {
      if (i < static_cast<int>(level.tiles.size()) && IsHoleTile(level.tiles[static_cast<std::size_t>(i)])) continue;
      const engine::Vec2 p = scene->CellScreenPoint(i);
      if ((hasTop && top.Contains(p)) || (hasBar && bar.Contains(p))) {
        if (covered++ == 0) first = fmt::format("{},{}", i % level.width, i / level.width);
      }
    }
    if (covered > 0)
      out.push_back(fmt::format("{} cell(s) lie under the HUD at {}x{} (first {})", covered, shape.width, shape.height, first));
    // The scene shrinks a board that does not fit between the HUD panels; much smaller than
    // designed, its blocks get hard to tap.
    if (scene->boardFitScale() < kLeastFitScale)
      out.push_back(fmt::format("the board is shrunk to {:.0f}% of its zoom to fit between the HUD panels at {}x{}",
                                100.0 * scene->boardFitScale(), shape.width, shape.height));
  }
  return out;
}

}  // namespace

int Check(const Args& a) {
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  std::vector<Level> levels;
  std::vector<std::vector<std::string>> warnings;
  int faulty = 0;
  for (const auto& f : a.files) {
    try {
      levels.push_back(LoadJsonFile<Level>(f));
      warnings.push_back(CheckLevel(levels.back()));
    } catch (const LevelFormatError& e) {
      fmt::print("{}: does not load: {}\n", f, e.fault());
      ++faulty;
      levels.emplace_back();
      warnings.push_back({});
    }
  }
  std::vector<const Level*> playable;
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i].width > 0) {
      playable.push_back(&levels[i]);
      index.push_back(i);
    }
  const auto results = PlayBatch(playable, config, a.batch, Progress);
  for (std::size_t p = 0; p < playable.size(); ++p) {
    const LevelSummary s = Summarise(results[p]);
    auto& w = warnings[index[p]];
    if (s.wins == 0 && s.winRateWithContinue == 0)
      w.push_back(fmt::format("unwinnable: the {} bot won none of {} games", a.batch.bot, s.runs));
    for (auto& line : CheckPlayed(*playable[p], results[p])) w.push_back(std::move(line));
    for (auto& line : CellsUnderTheHud(*playable[p], config)) w.push_back(std::move(line));
    if (s.stuck > 0) w.push_back(fmt::format("{} of {} games did not end (stuck)", s.stuck, s.runs));
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (warnings[i].empty()) continue;
    ++faulty;
    for (const auto& line : warnings[i]) fmt::print("{}: warning: {}\n", a.files[i], line);
  }
  fmt::print("{} level(s) checked, {} with warnings\n", a.files.size(), faulty);
  return faulty == 0 ? 0 : 1;
}

}  // namespace jollop::sim
