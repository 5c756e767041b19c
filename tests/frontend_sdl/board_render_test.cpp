// The board scene rendered offscreen through the screenshot path: a real picture with every
// block shown in its colour where the camera puts its cell, and taps that reach the board.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "board/scene/game_scene_setup.h"
#include "progress/popups/board_scene_parts.h"
#include "progress/settings/settings_popup.h"
#include "board/bots/memory_preferences.h"
#include "board/rules/tile_entity.h"
#include "engine/headless_host.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/frame_loop.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "pixels.h"
#include "platform/platform.h"

namespace jollop::frontend {
namespace {

using testing::HueOf;
using testing::MeanAround;
using testing::Rgb;

// Hue ranges (degrees) of the six block colours: red, blue, green, yellow, purple, orange.
struct HueRange {
  float from, to;  // from > to wraps through 0
  bool Contains(float h) const { return from <= to ? (h >= from && h <= to) : (h >= from || h <= to); }
};
const std::map<board::PieceKind, HueRange> kBlockHues = {
    {board::PieceKind::Block1, {330, 12}}, {board::PieceKind::Block2, {190, 235}},
    {board::PieceKind::Block3, {80, 160}},  {board::PieceKind::Block4, {36, 65}},
    {board::PieceKind::Block5, {255, 300}}, {board::PieceKind::Block6, {12, 35}},
};

class BoardRender : public ::testing::Test {
 protected:
  static constexpr int kW = 540, kH = 960;

  void Open(int level) {
    platform::Services s;
    s.prefs = &prefs_;
    platform::SetCurrent(s);
    std::string error;
    target_ = OffscreenTarget::Create(kW, kH, &error);
    ASSERT_TRUE(target_) << error;
    renderer_ = std::make_unique<SdlRenderer>(target_->renderer());
    headless_ = std::make_unique<engine::HeadlessHost>(engine::HostOptions{kW, kH, JOLLOP_RESOURCE_DIR});
    host().renderer = renderer_.get();
    board::SelectedGameSetup() = board::GameSceneSetup{};
    board::SelectedGameSetup().level = level;
    board::SelectedGameSetup().seed = 17;
    board::RegisterGameScene(host(), progress::BoardPopupParts());
    host().LoadScene("GameScene");
    dir_ = testing::TempDir("board");
  }
  void TearDown() override {
    if (headless_) host().renderer = nullptr;
    headless_.reset();
    board::SelectedGameSetup() = board::GameSceneSetup{};
    platform::SetCurrent({});
    std::filesystem::remove_all(dir_);
  }

  engine::Host& host() { return headless_->host(); }
  board::GameScene& scene() { return *board::GameScene::Instance(); }

  // A cell's centre in PNG pixels (from the upper-left).
  SDL_Point CellPixel(int idx) {
    const engine::Vec2 s = scene().CellScreenPoint(idx);
    return {static_cast<int>(s.x), kH - static_cast<int>(s.y)};
  }

  SDL_Surface* Shoot(const ScreenshotPlan& plan) {
    std::string error;
    EXPECT_TRUE(RunScreenshot(host(), *target_, plan, &error)) << error;
    SDL_Surface* png = IMG_Load(plan.path.c_str());
    EXPECT_NE(png, nullptr) << IMG_GetError();
    return png;
  }

  board::MemoryPreferences prefs_;
  std::unique_ptr<OffscreenTarget> target_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<engine::HeadlessHost> headless_;
  std::string dir_;
};

TEST_F(BoardRender, LevelsShowEveryBlockInItsColourAtItsCell) {
  // Level 1: plain colours; level 12: ice, stones, balls, holes, a collectable and boosters.
  for (int level : {1, 12}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Open(level);
    ScreenshotPlan plan;
    plan.path = dir_ + "/level" + std::to_string(level) + ".png";
    plan.seconds = 3.0;  // the goals popup has closed and its backdrop faded
    SDL_Surface* png = Shoot(plan);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, kW);
    EXPECT_EQ(png->h, kH);
    EXPECT_GT(testing::DistinctColours(png), 200) << "the picture is blank or flat";
    const board::GameModel& model = scene().model();
    EXPECT_GE(renderer_->lastFrame().sprites, model.CellCount());
    EXPECT_GE(renderer_->lastFrame().texts, 4);
    std::set<board::PieceKind> kinds, coloured;
    for (int i = 0; i < model.CellCount(); ++i) {
      const board::TileEntity* piece = model.tileEntities[i];
      if (!piece) continue;
      kinds.insert(piece->kind());
      if (model.blockers[i]) continue;  // the translucent cover changes the colour
      auto hue = kBlockHues.find(piece->kind());
      if (hue == kBlockHues.end()) continue;
      const SDL_Point p = CellPixel(i);
      const Rgb c = MeanAround(png, p.x, p.y, 3);
      EXPECT_TRUE(hue->second.Contains(HueOf(c))) << board::PieceKindName(piece->kind()) << " at cell " << i << " (pixel "
                                                  << p.x << "," << p.y << ") has hue " << HueOf(c);
      coloured.insert(piece->kind());
    }
    EXPECT_GE(coloured.size(), 4u) << "several distinct block colours are on the board";
    if (level == 12) {
      EXPECT_TRUE(kinds.count(board::PieceKind::Stone));
      EXPECT_TRUE(kinds.count(board::PieceKind::ColorBomb));
      // A stone reads as grey: no strong hue.
      for (int i = 0; i < model.CellCount(); ++i) {
        if (!model.tileEntities[i] || model.tileEntities[i]->kind() != board::PieceKind::Stone || model.blockers[i]) continue;
        const SDL_Point p = CellPixel(i);
        const Rgb c = MeanAround(png, p.x, p.y, 3);
        EXPECT_LT(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 70) << "stone at cell " << i;
      }
    }
    SDL_FreeSurface(png);
    TearDown();
  }
}

TEST_F(BoardRender, TapOnAGroupScoresAndBursts) {
  Open(1);
  ScreenshotPlan warmup;
  warmup.path = dir_ + "/start.png";
  warmup.seconds = 2.8;
  SDL_FreeSurface(Shoot(warmup));
  ASSERT_TRUE(scene().model().gameStarted);
  // The first cell whose right-hand neighbour has the same colour makes a group of two.
  const board::GameModel& m = scene().model();
  int cell = -1;
  for (int i = 0; i < m.CellCount() && cell < 0; ++i)
    if (i % m.Width() + 1 < m.Width() && m.tileEntities[i]->kind() == m.tileEntities[i + 1]->kind()) cell = i;
  ASSERT_GE(cell, 0);
  const SDL_Point p = CellPixel(cell);
  ScreenshotPlan plan;
  plan.path = dir_ + "/tap.png";
  plan.seconds = 0.3;
  plan.taps = {{p.x, p.y}};
  SDL_Surface* png = Shoot(plan);
  ASSERT_NE(png, nullptr);
  EXPECT_GT(scene().model().gameState.score, 0);
  EXPECT_EQ(scene().model().currentLimit, m.level.limit - 1);
  EXPECT_GT(renderer_->lastFrame().particles, 0);  // the burst is still flying
  SDL_FreeSurface(png);
}

// While the board loads, the renderer is handed what its popups and effects draw: a burst
// and the settings popup opening and closing in play then draw no picture while a frame
// waits (pictures at the sizes of a pop-in may still come from the worker).
TEST_F(BoardRender, PopupsAndEffectsArePreparedBeforePlay) {
  Open(1);
  progress::RegisterSettingsPopups(host().resources());
  renderer_->textures().SetBackgroundDrawing(true);
  for (int i = 0; i < 60 * 20; ++i) {
    board::GameScene* s = board::GameScene::Instance();
    if (s && s->loaded() && s->model().gameStarted && !s->IsPopupOpen()) break;
    headless_->StepFrame();
  }
  ASSERT_TRUE(scene().model().gameStarted);
  headless_->StepFrames(10);
  renderer_->textures().FinishBackgroundDrawing();
  const std::size_t before = renderer_->textures().drawnInFrame();

  const board::GameModel& m = scene().model();
  int cell = -1;
  for (int i = 0; i < m.CellCount() && cell < 0; ++i)
    if (i % m.Width() + 1 < m.Width() && m.tileEntities[i]->kind() == m.tileEntities[i + 1]->kind()) cell = i;
  ASSERT_GE(cell, 0);
  const engine::Vec2 at = scene().CellScreenPoint(cell);
  host().input().PressPointer(at);
  host().input().ReleasePointer(at);
  headless_->StepFrames(5);
  EXPECT_GT(renderer_->lastFrame().particles, 0) << "the burst is flying";
  headless_->StepFrames(60);
  scene().OnSettingsButtonPressed();
  headless_->StepFrames(60);
  ASSERT_TRUE(scene().IsPopupOpen());
  scene().OnSettingsButtonPressed();
  headless_->StepFrames(60);
  EXPECT_EQ(renderer_->textures().drawnInFrame(), before);
}

}  // namespace
}  // namespace jollop::frontend
