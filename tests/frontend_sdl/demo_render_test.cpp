// The demo scene rendered offscreen through the screenshot path: a real picture with the
// board's cells in their expected colours where the camera puts them, and taps that reach
// the board.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <fmt/format.h>

#include "app/jollop/game_setup.h"
#include "engine/headless_host.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/frame_loop.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "pixels.h"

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
const std::map<std::string, HueRange> kBlockHues = {
    {"Game/Block1", {330, 12}}, {"Game/Block2", {190, 235}}, {"Game/Block3", {80, 160}},
    {"Game/Block4", {36, 65}},  {"Game/Block5", {255, 300}}, {"Game/Block6", {12, 35}},
};

class DemoRender : public ::testing::Test {
 protected:
  static constexpr int kW = 540, kH = 960;

  void SetUp() override {
    std::string error;
    target_ = OffscreenTarget::Create(kW, kH, &error);
    ASSERT_TRUE(target_) << error;
    renderer_ = std::make_unique<SdlRenderer>(target_->renderer());
    headless_ = std::make_unique<engine::HeadlessHost>(engine::HostOptions{kW, kH, ""});
    host().renderer = renderer_.get();
    app::GameOptions options;
    app::SetUpGame(host(), options);
    dir_ = testing::TempDir("demo");
  }
  void TearDown() override {
    if (headless_) host().renderer = nullptr;
    std::filesystem::remove_all(dir_);
  }

  engine::Host& host() { return headless_->host(); }

  // A cell's centre in PNG pixels (from the upper-left).
  SDL_Point CellPixel(const engine::Node& cell) {
    const engine::Vec3 s = host().mainCamera->WorldToScreenPoint(cell.position());
    return {static_cast<int>(s.x), kH - static_cast<int>(s.y)};
  }

  SDL_Surface* Shoot(const ScreenshotPlan& plan) {
    std::string error;
    EXPECT_TRUE(RunScreenshot(host(), *target_, plan, &error)) << error;
    SDL_Surface* png = IMG_Load(plan.path.c_str());
    EXPECT_NE(png, nullptr) << IMG_GetError();
    return png;
  }

  std::unique_ptr<OffscreenTarget> target_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<engine::HeadlessHost> headless_;
  std::string dir_;
};

TEST_F(DemoRender, ScreenshotShowsEveryBlockColourAtItsCell) {
  ScreenshotPlan plan;
  plan.path = dir_ + "/demo.png";
  plan.seconds = 0.1;
  SDL_Surface* png = Shoot(plan);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, kW);
  EXPECT_EQ(png->h, kH);
  EXPECT_GT(testing::DistinctColours(png), 200) << "the picture is blank or flat";
  EXPECT_GT(renderer_->lastFrame().sprites, 81 * 2);
  EXPECT_GE(renderer_->lastFrame().texts, 5);

  std::map<std::string, int> checked;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      engine::Node* cell = host().Find(fmt::format("DemoBoard/Cell_{}_{}", x, y));
      ASSERT_NE(cell, nullptr);
      if (cell->Find("Ice")) continue;  // the translucent cover changes the colour
      const std::string sprite = cell->GetComponent<engine::SpriteRenderer>()->sprite;
      auto hue = kBlockHues.find(sprite);
      if (hue == kBlockHues.end()) continue;  // boosters
      const SDL_Point p = CellPixel(*cell);
      const Rgb c = MeanAround(png, p.x, p.y, 3);
      EXPECT_TRUE(hue->second.Contains(HueOf(c)))
          << sprite << " at cell " << x << "," << y << " (pixel " << p.x << "," << p.y << ") has colour " << c.r << ","
          << c.g << "," << c.b << " hue " << HueOf(c);
      ++checked[sprite];
    }
  }
  EXPECT_EQ(checked.size(), 6u) << "every block colour is on the board";
  SDL_FreeSurface(png);
}

TEST_F(DemoRender, TapsBurstBlocksAndReachTheButton) {
  // The first cell whose right-hand neighbour has the same colour makes a group of two.
  engine::Node* tapped = nullptr;
  for (int y = 0; y < 9 && !tapped; ++y) {
    for (int x = 0; x + 1 < 9 && !tapped; ++x) {
      auto* a = host().Find(fmt::format("DemoBoard/Cell_{}_{}", x, y));
      auto* b = host().Find(fmt::format("DemoBoard/Cell_{}_{}", x + 1, y));
      const auto& sa = a->GetComponent<engine::SpriteRenderer>()->sprite;
      if (sa.starts_with("Game/Block") && sa == b->GetComponent<engine::SpriteRenderer>()->sprite) tapped = a;
    }
  }
  ASSERT_NE(tapped, nullptr);
  int clicks = 0;
  host().Find("Canvas/SoundButton")->GetComponent<engine::Button>()->onClick.AddListener([&clicks] { ++clicks; });
  const engine::Vec2 button = engine::HeadlessHost::ScreenCenter(*host().Find("Canvas/SoundButton"));
  const SDL_Point cell = CellPixel(*tapped);

  ScreenshotPlan plan;
  plan.path = dir_ + "/taps.png";
  plan.seconds = 0.3;
  plan.taps = {{cell.x, cell.y}, {static_cast<int>(button.x), kH - static_cast<int>(button.y)}};
  SDL_Surface* png = Shoot(plan);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(host().Find("Canvas/Score")->GetComponent<engine::Text>()->text, "Score\n0");
  // The burst is still flying over the tapped cell when the picture is taken.
  EXPECT_GT(renderer_->lastFrame().particles, 0);
  SDL_FreeSurface(png);
}

}  // namespace
}  // namespace jollop::frontend
