// The renderer on an offscreen target: where items land (y up, lower-left origin), tint,
// fill, text alignment and best fit, particles per effect, animator motion and the texture cache.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/particle_painter.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "frontend/effects/sprite_motion.h"
#include "frontend/sdl/host/texture_atlas.h"
#include "frontend/sdl/host/texture_cache.h"
#include "pixels.h"

namespace jollop::frontend {
namespace {

using effects::MotionFor;
using effects::SpriteMotion;
using engine::DrawItem;
using engine::DrawList;
using testing::MeanAround;

class RendererTest : public ::testing::Test {
 protected:
  static constexpr int kW = 200, kH = 300;
  void SetUp() override {
    std::string error;
    target_ = OffscreenTarget::Create(kW, kH, &error);
    ASSERT_TRUE(target_) << error;
    renderer_ = std::make_unique<SdlRenderer>(target_->renderer());
  }
  DrawList List() const {
    DrawList l;
    l.screenWidth = kW;
    l.screenHeight = kH;
    l.clearColor = {0, 0, 0, 1};
    return l;
  }
  static DrawItem Rect(engine::Vec2 center, engine::Vec2 size, engine::Color color) {
    DrawItem d;
    d.kind = DrawItem::Kind::Image;
    d.center = center;
    d.size = size;
    d.color = color;
    return d;
  }
  // Pixels brighter than the black background.
  int LitPixels(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const SDL_Color c = target_->Pixel(x, y);
        if (c.r + c.g + c.b > 60) ++n;
      }
    return n;
  }
  std::unique_ptr<OffscreenTarget> target_;
  std::unique_ptr<SdlRenderer> renderer_;
};

TEST_F(RendererTest, ItemsLandWithYUpTintAndFill) {
  DrawList l = List();
  l.items.push_back(Rect({20, 20}, {20, 20}, {1, 0, 0, 1}));     // lower-left corner, red
  l.items.push_back(Rect({180, 280}, {20, 20}, {0, 0, 1, 1}));   // upper-right corner, blue
  DrawItem half = Rect({100, 150}, {100, 20}, {0, 1, 0, 1});     // green, filled to half
  half.fill = true;
  half.fillAmount = 0.5f;
  l.items.push_back(half);
  renderer_->Render(l);

  SDL_Color c = target_->Pixel(20, kH - 20);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.b, 50);
  c = target_->Pixel(180, kH - 280);
  EXPECT_GT(c.b, 200);
  EXPECT_LT(c.r, 50);
  EXPECT_GT(target_->Pixel(70, 150).g, 200) << "left half of the filled image is drawn";
  EXPECT_LT(target_->Pixel(130, 150).g, 50) << "right half of the filled image is empty";
  EXPECT_EQ(renderer_->lastFrame().images, 3);

  // Turned by 45 degrees, a square becomes a diamond: its tips reach past the square's
  // sides and its old corners are empty.
  l.items.assign(1, Rect({100, 150}, {40, 40}, {1, 1, 1, 1}));
  l.items[0].rotation = 45;
  renderer_->Render(l);
  EXPECT_GT(target_->Pixel(100, 150 - 26).r, 200);
  EXPECT_GT(target_->Pixel(100 + 26, 150).r, 200);
  EXPECT_LT(target_->Pixel(100 - 18, 150 - 18).r, 50);
}

TEST_F(RendererTest, PicturesAreDrawnOnceAndOnlySteadySizesGetTheirOwn) {
  DrawList l = List();
  DrawItem block;
  block.kind = DrawItem::Kind::Sprite;
  block.texture = "Game/Block1";
  block.center = {100, 150};
  block.size = {60, 60};
  l.items.push_back(block);
  renderer_->Render(l);
  EXPECT_EQ(renderer_->textures().drawCount(), 1u);
  EXPECT_FALSE(renderer_->textures().IsPlaceholder("Game/Block1"));
  const testing::Rgb red = MeanAround(target_->surface(), 100, 150, 3);
  EXPECT_GT(red.r, red.b + 60);

  // A pulse around the steady size reuses its texture: nothing new is drawn.
  for (int frame = 0; frame < 60; ++frame) {
    const float s = 60 + 6 * std::sin(static_cast<float>(frame) * 0.3f);
    l.items[0].size = {s, s};
    renderer_->Render(l);
  }
  EXPECT_EQ(renderer_->textures().drawCount(), 1u);

  // A second, steady size of the same picture gets its own texture after a few frames.
  l.items[0].size = {60, 60};
  block.size = {45, 45};
  l.items.push_back(block);
  for (int frame = 0; frame < TextureCache::kSteadyFrames + 2; ++frame) renderer_->Render(l);
  EXPECT_EQ(renderer_->textures().drawCount(), 2u);

  // A pop-in from tiny to large draws a short chain of sizes, not one per frame.
  l.items.assign(1, block);
  l.items[0].texture = "UI/Panel";
  for (int frame = 0; frame <= 30; ++frame) {
    const float s = 8 + 272 * static_cast<float>(frame) / 30;
    l.items[0].size = {s, s};
    renderer_->Render(l);
  }
  EXPECT_LE(renderer_->textures().drawCount(), 2u + 7u);
  EXPECT_LE(renderer_->textures().size(), 2u + TextureCache::kPerName);

  // A name without a picture shows a visible stand-in rather than nothing.
  l.items.assign(1, block);
  l.items[0].texture = "No/SuchPicture";
  renderer_->Render(l);
  EXPECT_TRUE(renderer_->textures().IsPlaceholder("No/SuchPicture"));
  EXPECT_GT(LitPixels(80, 130, 120, 170), 1000);
}

TEST(SizeBucket, CoversTheSizeWithinAnEighth) {
  int previous = 0;
  for (float px : {0.2f, 1.0f, 7.5f, 16.0f, 17.0f, 33.0f, 60.0f, 100.0f, 255.0f, 1000.0f, 3000.0f}) {
    const int b = SizeBucket(px);
    EXPECT_GE(b, px) << px;
    EXPECT_LE(b, std::max(1.0f, px * 1.125f + 1)) << px;
    EXPECT_GE(b, previous);
    previous = b;
  }
  EXPECT_EQ(SizeBucket(57), SizeBucket(60));
}

TEST_F(RendererTest, TextFollowsItsAlignment) {
  // The box spans SDL columns 10..190 and rows 50..250; the ink's centre must sit in the
  // third of the box that the alignment names (row-major from the upper-left).
  for (int alignment = 0; alignment <= 8; ++alignment) {
    DrawList l = List();
    DrawItem t;
    t.kind = DrawItem::Kind::Text;
    t.text = "Ab";
    t.fontSize = 30;
    t.alignment = alignment;
    t.center = {100, 150};
    t.size = {180, 200};
    t.color = {1, 1, 1, 1};
    l.items.push_back(t);
    renderer_->Render(l);
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const SDL_Color c = target_->Pixel(x, y);
        if (c.r + c.g + c.b > 300) sx += x, sy += y, ++n;
      }
    ASSERT_GT(n, 50) << "text drew nothing (fonts missing?)";
    const int column = static_cast<int>((sx / n - 10) / 60), row = static_cast<int>((sy / n - 50) / 67);
    EXPECT_EQ(column, alignment % 3) << "alignment " << alignment;
    EXPECT_EQ(row, alignment / 3) << "alignment " << alignment;
  }
}

TEST_F(RendererTest, BestFitTextShrinksIntoItsBox) {
  // A 100 x 40 box (SDL columns 50..150, rows 130..170) and words too wide for it at 40 px;
  // a best-fit text keeps all its ink inside, a plain one spills out.
  struct Case {
    const char* text;
    bool bestFit;
    bool spills;
  };
  const Case cases[] = {{"Einsammeln", false, true}, {"Einsammeln", true, false}, {"Weiter spielen", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.bestFit ? " best fit" : " plain"));
    DrawList l = List();
    DrawItem t;
    t.kind = DrawItem::Kind::Text;
    t.text = c.text;
    t.fontSize = 40;
    t.minFontSize = 4;
    t.bestFit = c.bestFit;
    t.center = {100, 150};
    t.size = {100, 40};
    t.color = {1, 1, 1, 1};
    l.items.push_back(t);
    renderer_->Render(l);
    const int inside = LitPixels(50, 130, 150, 170);
    ASSERT_GT(inside, 30) << "text drew nothing (fonts missing?)";
    const int outside = LitPixels(0, 0, kW, kH) - inside;
    EXPECT_EQ(outside > 0, c.spills) << outside << " lit pixels outside the box";
  }
}

TEST_F(RendererTest, ChineseTextIsDrawn) {
  DrawList l = List();
  DrawItem t;
  t.kind = DrawItem::Kind::Text;
  t.text = "\xE9\x87\x91\xE5\xB8\x81";  // "gold coins"
  t.fontSize = 40;
  t.center = {100, 150};
  t.size = {180, 100};
  l.items.push_back(t);
  renderer_->Render(l);
  EXPECT_GT(LitPixels(0, 0, kW, kH), 100);
}

TEST_F(RendererTest, EveryEffectIsVisibleWhileRunningAndGoneAfter) {
  for (const std::string effect : {"BlockBurst", "IceBreak", "HorizontalBomb", "VerticalBomb", "Dynamite", "ColorBomb",
                                   "Spawn", "SomethingElse"}) {
    DrawList l = List();
    DrawItem p;
    p.kind = DrawItem::Kind::Particles;
    p.texture = effect;
    p.center = {100, 150};
    p.size = {40, 40};
    p.color = {1, 0.6f, 0.3f, 1};
    p.stateTime = 0.12f;
    l.items.push_back(p);
    renderer_->Render(l);
    EXPECT_GT(LitPixels(0, 0, kW, kH), 40) << effect << " shows nothing while running";
    const float length = EffectLength(effect);
    if (length > 0) {
      l.items[0].stateTime = length + 0.05f;
      renderer_->Render(l);
      EXPECT_EQ(LitPixels(0, 0, kW, kH), 0) << effect << " still shows after its end";
    }
  }
}

// Effects drawn one after another go to SDL in a few batches (one per picture), not a draw a
// piece, and look as they do drawn one effect at a time (an item between each one ends the
// batch).
TEST_F(RendererTest, EffectsInARowAreBatchedAndLookTheSame) {
  DrawList batched = List(), apart = List();
  for (int i = 0; i < 12; ++i) {
    DrawItem p;
    p.kind = DrawItem::Kind::Particles;
    p.texture = i == 11 ? "Dynamite" : i == 10 ? "ColorBomb" : "BlockBurst";
    p.center = {30.0f + static_cast<float>(i % 4) * 45, 60.0f + static_cast<float>(i / 4) * 80};
    p.size = {40, 40};
    p.color = {1, 0.6f, 0.3f, 1};
    p.stateTime = 0.1f;
    batched.items.push_back(p);
    apart.items.push_back(p);
    apart.items.push_back(Rect({0, 0}, {1, 1}, {0, 0, 0, 0}));  // draws nothing
  }
  renderer_->Render(apart);
  const int apartDraws = renderer_->lastFrame().particleDraws;
  std::vector<SDL_Color> one;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) one.push_back(target_->Pixel(x, y));
  renderer_->Render(batched);
  const int draws = renderer_->lastFrame().particleDraws;
  EXPECT_LE(draws, 8) << "a draw per picture the effects use";
  EXPECT_GE(apartDraws, 12 + 8) << "each effect its own draws";
  long difference = 0;
  int lit = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const SDL_Color a = one[static_cast<std::size_t>(y * kW + x)], b = target_->Pixel(x, y);
      difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      lit += b.r + b.g + b.b > 60 ? 1 : 0;
    }
  EXPECT_GT(lit, 2000);
  EXPECT_LT(static_cast<double>(difference) / (kW * kH * 3), 1.0) << "mean difference per channel";
}

TEST_F(RendererTest, ToastsShowOneAtATimeThenGo) {
  renderer_->ShowToast("Saved");
  renderer_->ShowToast("Again");
  const DrawList l = List();
  renderer_->Render(l);
  renderer_->Render(l);
  EXPECT_GT(LitPixels(0, 0, kW, kH), 20) << "the toast's text shows";
  for (int frame = 0; frame < 2 * 120; ++frame) renderer_->Render(l);
  EXPECT_EQ(renderer_->pendingToasts(), 0u);
  EXPECT_EQ(LitPixels(0, 0, kW, kH), 0);
}

TEST_F(RendererTest, AHintGlowsBrighterThanItsTint) {
  DrawList l = List();
  DrawItem block;
  block.kind = DrawItem::Kind::Sprite;
  block.texture = "Game/Block2";
  block.center = {100, 150};
  block.size = {80, 80};
  l.items.push_back(block);
  renderer_->Render(l);
  const testing::Rgb idle = MeanAround(target_->surface(), 100, 150, 4);
  l.items[0].state = "SuggestedMatch";
  l.items[0].stateTime = 0.4f;  // the pulse's peak
  renderer_->Render(l);
  const testing::Rgb glow = MeanAround(target_->surface(), 100, 150, 4);
  EXPECT_GT(glow.r + glow.g + glow.b, idle.r + idle.g + idle.b + 30);
}

TEST(SpriteMotion, StatesMoveTheSpriteThenSettle) {
  const engine::Vec2 size{100, 100};
  // Shake: off centre at once, still after its length.
  EXPECT_GT(std::abs(MotionFor("NoMatches", 0.03f, size).offset.x), 2);
  EXPECT_EQ(MotionFor("NoMatches", 0.5f, size).offset.x, 0);
  // Pulse: bigger at its peak, and it keeps going.
  EXPECT_GT(MotionFor("SuggestedMatch", 0.4f, size).scale.x, 1.05f);
  EXPECT_GT(MotionFor("SuggestedMatch", 10.8f, size).scale.x, 1.05f);
  // Pop: grows then returns to size.
  EXPECT_GT(MotionFor("Reset", 0.12f, size).scale.x, 1.1f);
  EXPECT_EQ(MotionFor("Reset", 0.3f, size).scale.x, 1);
  // Squash: flatter and wider with its foot kept where it was.
  const SpriteMotion squash = MotionFor("Falling", 0.1f, size);
  EXPECT_LT(squash.scale.y, 0.9f);
  EXPECT_GT(squash.scale.x, 1.05f);
  EXPECT_NEAR(squash.offset.y - size.y * squash.scale.y / 2, -size.y / 2, 1e-3);
  EXPECT_EQ(MotionFor("Idle", 0.1f, size).scale.x, 1);
}

// Two software renderers drawing the same lists, one with the still layer and one drawing
// every item every frame, and how far their pictures are apart.
class StillLayer : public ::testing::Test {
 protected:
  // Fresh targets and renderers of w x h (each case of a table starts over with them).
  void Open(int w, int h) {
    w_ = w;
    h_ = h;
    std::string error;
    cachedTarget_ = OffscreenTarget::Create(w, h, &error);
    plainTarget_ = OffscreenTarget::Create(w, h, &error);
    ASSERT_TRUE(cachedTarget_ && plainTarget_) << error;
    cached_ = std::make_unique<SdlRenderer>(cachedTarget_->renderer());
    plain_ = std::make_unique<SdlRenderer>(plainTarget_->renderer());
    plain_->SetLayerCaching(false);
  }
  static DrawItem Picture(const char* texture, engine::Vec2 c, engine::Vec2 s, engine::Color col = {1, 1, 1, 1}) {
    DrawItem d;
    d.kind = DrawItem::Kind::Image;
    d.texture = texture;
    d.center = c;
    d.size = s;
    d.color = col;
    return d;
  }
  DrawList List() const {
    DrawList l;
    l.screenWidth = w_;
    l.screenHeight = h_;
    l.clearColor = {0.1f, 0.1f, 0.2f, 1};
    return l;
  }
  void RenderBoth(const DrawList& l) {
    cached_->Render(l);
    plain_->Render(l);
  }
  // The largest difference of a channel between the two pictures.
  int Worst() const {
    int worst = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const SDL_Color a = cachedTarget_->Pixel(x, y), b = plainTarget_->Pixel(x, y);
        worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      }
    return worst;
  }
  SdlRenderer& cached() { return *cached_; }
  SdlRenderer& plain() { return *plain_; }

 private:
  int w_ = 0, h_ = 0;
  std::unique_ptr<OffscreenTarget> cachedTarget_, plainTarget_;
  std::unique_ptr<SdlRenderer> cached_, plain_;
};

// The still layer (the unchanged leading items drawn once and copied after that) shows
// exactly what drawing every item every frame shows, while the list changes under it: a
// moving piece over it, a tint change inside it, an item taken away.
TEST_F(StillLayer, ShowsWhatDrawingEverythingShows) {
  ASSERT_NO_FATAL_FAILURE(Open(160, 240));
  ASSERT_TRUE(cached().layerCaching()) << "the software renderer keeps a still layer";

  int layerUsedBefore = 0, layerAfterTint = -1, layerUsedAfter = 0;
  for (int frame = 0; frame < 60; ++frame) {
    DrawList l = List();
    l.items.push_back(Picture("", {80, 120}, {150, 230}, {0.3f, 0.5f, 0.3f, 1}));
    // A piece whose tint changes at frame 30.
    l.items.push_back(Picture("Game/Block1", {50, 160}, {40.4f, 40.4f}, frame < 30 ? engine::Color{1, 1, 1, 1}
                                                                              : engine::Color{0.4f, 1, 0.4f, 1}));
    l.items.push_back(Picture("Game/Block3", {110, 160}, {40, 40}, {1, 1, 1, 0.7f}));
    // A dimmer, gone from frame 45.
    if (frame < 45) l.items.push_back(Picture("", {80, 120}, {160, 240}, {0, 0, 0, 0.5f}));
    // A piece falling over everything.
    l.items.push_back(Picture("Game/Block2", {80, 200.0f - static_cast<float>(frame) * 2.5f}, {36, 36}, {1, 1, 1, 1}));
    RenderBoth(l);
    if (frame < 30) layerUsedBefore = std::max(layerUsedBefore, cached().layerItems());
    if (frame == 30) layerAfterTint = cached().layerItems();
    if (frame > 50) layerUsedAfter = std::max(layerUsedAfter, cached().layerItems());
    ASSERT_LE(Worst(), 1) << "frame " << frame;
    EXPECT_EQ(cached().lastFrame().images, plain().lastFrame().images) << "frame " << frame;
  }
  EXPECT_GE(layerUsedBefore, 3) << "the background, the two still pieces (and the dimmer) came from the layer";
  EXPECT_GE(layerAfterTint, 2) << "the frame an item inside the layer changes, the layer is mended around it and "
                                  "still holds the background and the other piece";
  EXPECT_GE(layerUsedAfter, 3);
}

// A layer whose pieces change now and then is mended where they were and are, not drawn
// again whole: the background and the board's tiles stay in it on every frame, and every
// frame shows what drawing every item shows: pieces over the tiles that change now and then,
// one falling over everything.
TEST_F(StillLayer, MendedWhereItsPiecesChangeShowsTheSame) {
  ASSERT_NO_FATAL_FAILURE(Open(160, 240));

  int framesWithoutTheBoard = 0, framesWithBothPieces = 0;
  for (int frame = 0; frame < 260; ++frame) {
    DrawList l = List();
    l.items.push_back(Picture("", {80, 120}, {150, 230}, {0.3f, 0.5f, 0.3f, 1}));
    for (int i = 0; i < 3; ++i)
      l.items.push_back(Picture("Game/CellLight", {40.0f + 40.0f * static_cast<float>(i), 120}, {38, 38}, {1, 1, 1, 0.8f}));
    // Pieces over the tiles: one that moves at frame 150, one that changes its tint every 40
    // frames.
    const bool tinted = (frame / 40) % 2 == 1;
    l.items.push_back(Picture("Game/Block3", {120, frame < 150 ? 120.0f : 150.0f}, {34, 34}, {1, 1, 1, 1}));
    l.items.push_back(Picture("Game/Block1", {40, 120}, {34, 34}, tinted ? engine::Color{0.4f, 1, 0.4f, 1} : engine::Color{1, 1, 1, 1}));
    l.items.push_back(Picture("Game/Block2", {80, 230.0f - static_cast<float>(frame % 100) * 2.0f}, {30, 30}, {1, 1, 1, 1}));
    RenderBoth(l);
    if (frame >= 20 && cached().layerItems() < 4) ++framesWithoutTheBoard;
    if (cached().layerItems() == 6) ++framesWithBothPieces;
    ASSERT_LE(Worst(), 1) << "frame " << frame;
  }
  EXPECT_EQ(framesWithoutTheBoard, 0) << "the background and the three tiles came from the layer on every frame";
  EXPECT_GT(framesWithBothPieces, 100) << "the pieces went back into it once they held again";
}

// Unchanged items after a changing one go into the layer too, unless an item drawn over the
// layer comes before them and overlaps them: whatever changes before, between or over still
// items, each frame shows what drawing every item every frame shows.
TEST_F(StillLayer, ItemsAfterAChangingOneShowTheSame) {
  auto picture = [](const char* texture, engine::Vec2 c, float side, engine::Color col = {1, 1, 1, 1}) {
    return Picture(texture, c, {side, side}, col);
  };
  auto wave = [](int frame, float amount) { return amount * std::sin(static_cast<float>(frame) * 0.3f); };
  // Three still pieces in a row of cells, and one far from them.
  auto row = [&](std::vector<DrawItem>& items) {
    for (int i = 0; i < 3; ++i)
      items.push_back(picture("Game/Block3", {40.0f + 40.0f * static_cast<float>(i), 60}, 38));
  };
  struct Case {
    const char* name;
    std::function<void(int frame, std::vector<DrawItem>&)> items;  // drawn over a background
    int leastInLayer;  // items the layer holds on the last frames, the background among them
  };
  const std::vector<Case> cases = {
      {"a piece before the still ones falls past them",
       [&](int frame, std::vector<DrawItem>& items) {
         items.push_back(picture("Game/Block1", {80, 230.0f - static_cast<float>(frame % 60) * 4.0f}, 36));
         row(items);
         items.push_back(picture("Game/Block2", {160, 200}, 36));
       },
       5},
      {"a piece between still ones changes its tint now and then",
       [&](int frame, std::vector<DrawItem>& items) {
         row(items);
         items.push_back(picture("Game/Block1", {60, 60}, 44,
                                 (frame / 7) % 2 ? engine::Color{0.3f, 1, 0.3f, 0.8f} : engine::Color{1, 1, 1, 1}));
         items.push_back(picture("Game/Block2", {60, 160}, 36));
         items.push_back(picture("Game/Block4", {80, 75}, 30));  // over the changing one: drawn over the layer
         items.push_back(picture("Game/Block2", {160, 160}, 36));
       },
       6},
      {"overlaps carry on through a chain of still pieces",
       [&](int frame, std::vector<DrawItem>& items) {
         items.push_back(picture("Game/Block1", {40.0f + wave(frame, 6), 120}, 40));
         items.push_back(picture("Game/Block2", {70, 120}, 40));   // over the moving one
         items.push_back(picture("Game/Block3", {100, 120}, 40));  // over that one
         items.push_back(picture("Game/Block4", {160, 200}, 36));  // clear of them all
       },
       2},
      {"a turning, pulsing piece and an overflowing count before still pieces",
       [&](int frame, std::vector<DrawItem>& items) {
         DrawItem turning = picture("Game/Block1", {100, 120}, 40);
         turning.rotation = static_cast<float>(frame) * 7.0f;
         turning.state = frame % 50 < 25 ? "SuggestedMatch" : "Falling";
         turning.stateTime = static_cast<float>(frame % 25) / 60.0f;
         items.push_back(turning);
         DrawItem count;
         count.kind = DrawItem::Kind::Text;
         count.text = "+" + std::to_string(100 + frame);
         count.center = {100, 200};
         count.size = {20, 10};
         count.fontSize = 28;
         count.color = {1, 1, 0.4f, 1};
         items.push_back(count);
         items.push_back(picture("Game/Block2", {126, 120}, 20));  // by the turning piece's corners
         items.push_back(picture("Game/Block3", {140, 200}, 30));  // under the count's overflow
         items.push_back(picture("Game/Block4", {40, 40}, 30));
       },
       2},
      {"pieces changing over a still turned one, a still squashed one and a still masked one",
       [&](int frame, std::vector<DrawItem>& items) {
         DrawItem turned = picture("Game/Block1", {60, 120}, 40);
         turned.rotation = 30;
         items.push_back(turned);
         // Held squashed: its picture stretched, every frame the same.
         DrawItem squashed = picture("Game/Block2", {140, 60}, 40);
         squashed.state = "Falling";
         squashed.stateTime = 0.1f;
         items.push_back(squashed);
         DrawItem masked = picture("Game/Block3", {140, 180}, 50);
         masked.clipped = true;
         masked.clipRect = {115, 160, 35, 40};
         items.push_back(masked);
         // Each in the layer for a few frames, then out of it for as many, its tint changing.
         const engine::Color tint = (frame / 12) % 2 ? engine::Color{0.3f, 1, 0.3f, 0.8f} : engine::Color{1, 1, 1, 1};
         items.push_back(picture("Game/Block4", {78, 128}, 26, tint));
         items.push_back(picture("Game/Block4", {150, 70}, 24, tint));
         items.push_back(picture("Game/Block4", {145, 172}, 22, tint));
       },
       4},
      {"effects going off before still pieces, over some of them and clear of others",
       [&](int frame, std::vector<DrawItem>& items) {
         auto effect = [&](const char* name, engine::Vec2 at, float length, int period) {
           DrawItem d;
           d.kind = DrawItem::Kind::Particles;
           d.texture = name;
           d.center = at;
           d.size = {24, 24};
           d.color = {1, 0.7f, 0.4f, 1};
           d.stateTime = length * static_cast<float>(frame % period) / static_cast<float>(period);
           items.push_back(d);
         };
         effect("BlockBurst", {60, 60}, 0.7f, 30);
         effect("HorizontalBomb", {100, 130}, 0.6f, 25);
         effect("Dynamite", {60, 200}, 0.9f, 40);
         row(items);
         items.push_back(picture("Game/Block2", {170, 200}, 30));
         items.push_back(picture("Game/Block4", {170, 20}, 30));
       },
       3},
      {"a count changing under a still dimmer and a panel over it",
       [&](int frame, std::vector<DrawItem>& items) {
         row(items);
         DrawItem count;
         count.kind = DrawItem::Kind::Text;
         count.text = std::to_string(900 - frame / 5);
         count.center = {100, 200};
         count.size = {60, 24};
         count.fontSize = 20;
         count.color = {1, 1, 0.4f, 1};
         items.push_back(count);
         items.push_back(picture("", {100, 120}, 240, {0, 0, 0, 0.5f}));
         items.push_back(Picture("UI/Panel", {100, 120}, {120, 80}));
       },
       7},
      {"an item taken out before still pieces and two still ones changing places",
       [&](int frame, std::vector<DrawItem>& items) {
         if (frame < 40) items.push_back(picture("Game/Block1", {100, 200}, 30));
         row(items);
         DrawItem a = picture("Game/Block2", {150, 150}, 40), b = picture("Game/Block4", {165, 160}, 40, {1, 1, 1, 0.7f});
         if (frame < 55) {
           items.push_back(a);
           items.push_back(b);
         } else {
           items.push_back(b);
           items.push_back(a);
         }
       },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Open(200, 240));
    int lateLayer = 0;
    for (int frame = 0; frame < 80; ++frame) {
      DrawList l = List();
      l.items.push_back(picture("", {100, 120}, 190, {0.3f, 0.5f, 0.3f, 1}));
      c.items(frame, l.items);
      RenderBoth(l);
      if (frame >= 70) lateLayer = std::max(lateLayer, cached().layerItems());
      ASSERT_LE(Worst(), 1) << "frame " << frame;
      EXPECT_EQ(cached().lastFrame().images, plain().lastFrame().images) << "frame " << frame;
    }
    EXPECT_GE(lateLayer, c.leastInLayer) << "the still items after the changing ones came from the layer";
  }
}

// A popup over a still board joins the still layer once it holds; when it starts to go, the
// layer is mended from a base holding the board, and every frame shows what drawing
// everything shows; also with a count on the board changing under the popup (drawn into the
// layer and the base as it changes).
TEST_F(StillLayer, PopupGoingOverAStillBoardLeavesTheBoardInTheBase) {
  constexpr int kPopupFrom = 20, kGoingFrom = 60, kGoneAt = 80;
  for (const bool counting : {false, true}) {
    SCOPED_TRACE(counting ? "with a count changing under the popup" : "over a still board");
    ASSERT_NO_FATAL_FAILURE(Open(160, 240));
    const int board = counting ? 5 : 4;
    for (int frame = 0; frame < 100; ++frame) {
      DrawList l = List();
      l.items.push_back(Picture("", {80, 120}, {150, 230}, {0.3f, 0.5f, 0.3f, 1}));
      for (int i = 0; i < 3; ++i)
        l.items.push_back(Picture("Game/Block1", {40.0f + 40.0f * static_cast<float>(i), 120}, {34, 34}, {1, 1, 1, 1}));
      if (counting) {
        DrawItem count;
        count.kind = DrawItem::Kind::Text;
        count.text = frame < 40 ? "500" : "499";  // before the popup, and under it
        count.center = {80, 200};
        count.size = {60, 24};
        count.fontSize = 20;
        count.color = {1, 1, 0.4f, 1};
        l.items.push_back(count);
      }
      if (frame >= kPopupFrom && frame < kGoneAt) {
        // Fading out over its last frames.
        const float a = frame < kGoingFrom ? 1.0f : 1.0f - static_cast<float>(frame - kGoingFrom + 1) / (kGoneAt - kGoingFrom);
        l.items.push_back(Picture("", {80, 120}, {160, 240}, {0, 0, 0, 0.5f * a}));
        l.items.push_back(Picture("UI/Panel", {80, 120}, {120, 80}, {1, 1, 1, a}));
      }
      RenderBoth(l);
      if (frame == kGoingFrom - 1) {
        EXPECT_EQ(cached().layerItems(), board + 2) << "the popup in the layer while it holds";
      }
      if (frame == kGoingFrom) {
        EXPECT_EQ(cached().baseItems(), board) << "the board kept as the base";
        EXPECT_EQ(cached().layerItems(), board) << "the layer mended from it";
      }
      ASSERT_LE(Worst(), 1) << "frame " << frame;
    }
  }
}

// With background drawing, a name's first picture is drawn in place, a later size on the
// worker: until it is ready the nearest texture stands in, then the new one is used.
TEST(TextureCacheBackground, LaterSizesArriveFromTheWorker) {
  std::string error;
  auto target = OffscreenTarget::Create(64, 64, &error);
  ASSERT_TRUE(target) << error;
  std::mutex lock;
  std::vector<std::pair<int, int>> drawn;
  TextureCache cache(target->renderer(), [&](std::string_view, int w, int h) -> std::optional<art::Image> {
    const std::lock_guard guard(lock);
    drawn.emplace_back(w, h);
    art::Image img(w, h);
    for (auto& p : img.pixels) p = 200;
    return img;
  });
  cache.SetBackgroundDrawing(true);
  ASSERT_TRUE(cache.backgroundDrawing());
  auto sizeOf = [](SDL_Texture* t) {
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    return std::make_pair(w, h);
  };

  cache.BeginFrame();
  SDL_Texture* first = cache.Get("Piece", 40, 40);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sizeOf(first), std::make_pair(40, 40)) << "the first picture is drawn at once";

  // A steady new size: asked of the worker in the frame it has held long enough, the 40x40
  // texture standing in meanwhile.
  SDL_Texture* shown = nullptr;
  for (int frame = 0; frame < TextureCache::kSteadyFrames; ++frame) {
    cache.BeginFrame();
    shown = cache.Get("Piece", 70, 70);
    EXPECT_EQ(shown, first) << "frame " << frame;
  }
  EXPECT_EQ(cache.drawCount(), 2u) << "asked of the worker";
  cache.FinishBackgroundDrawing();
  cache.BeginFrame();
  shown = cache.Get("Piece", 70, 70);
  EXPECT_EQ(sizeOf(shown), std::make_pair(70, 70));
  const std::lock_guard guard(lock);
  EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{40, 40}, {70, 70}})) << "each size drawn once";
  EXPECT_EQ(cache.drawCount(), 2u);
}

// What Prepare made is what the list draws: rendering it afterwards draws no picture and no
// text, with pictures drawn in place or on the worker; prepared texts stay while undrawn
// until the next preparation lets them go.
TEST(Prepare, ShowingWhatWasPreparedMakesNothingNew) {
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "background drawing" : "drawn in place");
    std::string error;
    auto target = OffscreenTarget::Create(200, 300, &error);
    ASSERT_TRUE(target) << error;
    SdlRenderer renderer(target->renderer());
    renderer.textures().SetBackgroundDrawing(background);
    DrawList list;
    list.screenWidth = 200;
    list.screenHeight = 300;
    DrawItem panel;
    panel.kind = DrawItem::Kind::Image;
    panel.texture = "UI/Panel";
    panel.center = {100, 150};
    panel.size = {150.4f, 90.6f};
    DrawItem label;
    label.kind = DrawItem::Kind::Text;
    label.text = "Settings";
    label.fontSize = 24;
    label.center = {100, 200};
    label.size = {160, 40};
    label.bestFit = true;
    label.minFontSize = 8;
    DrawItem burst;
    burst.kind = DrawItem::Kind::Particles;
    burst.texture = "BlockBurst";
    burst.center = {100, 100};
    burst.size = {30, 30};
    list.items = {panel, label, burst};

    renderer.Prepare(list);
    renderer.textures().FinishBackgroundDrawing();
    const std::size_t pictures = renderer.textures().drawCount(), texts = renderer.text().renderCount();
    EXPECT_GE(pictures, 2u) << "the panel and the burst's particles";
    if (renderer.text().hasFonts()) {
      EXPECT_EQ(texts, 1u);
    }
    // Long unseen, then shown through the burst's first moments.
    DrawList empty = list;
    empty.items.clear();
    for (int frame = 0; frame < 300; ++frame) renderer.Render(empty);
    for (int frame = 0; frame < 5; ++frame) {
      list.items[2].stateTime = 0.02f * static_cast<float>(frame);
      renderer.Render(list);
    }
    EXPECT_EQ(renderer.textures().drawCount(), pictures);
    EXPECT_EQ(renderer.text().renderCount(), texts);

    // A new preparation lets the old texts go as unused ones do.
    renderer.Prepare(empty);
    for (int frame = 0; frame < 300; ++frame) renderer.Render(empty);
    EXPECT_EQ(renderer.text().cachedTexts(), 0u);
  }
}

// A large translucent plain rectangle (a popup's dimmer) blends over what is under it as a
// blended fill would: each channel under * (1 - a) + colour * a, with and without a tint,
// and only inside its rectangle.
TEST(Dimmer, BlendsLikeAFillOverThePicture) {
  constexpr int kW = 400, kH = 400;
  std::string error;
  auto target = OffscreenTarget::Create(kW, kH, &error);
  ASSERT_TRUE(target) << error;
  SdlRenderer renderer(target->renderer());
  for (const engine::Color tint : {engine::Color{0, 0, 0, 0.5f}, engine::Color{0.2f, 0.4f, 1, 0.3f},
                                   engine::Color{1, 1, 1, 0.8f}}) {
    DrawList l;
    l.screenWidth = kW;
    l.screenHeight = kH;
    l.clearColor = {0, 0, 0, 1};
    DrawItem under;
    under.kind = DrawItem::Kind::Image;
    under.center = {200, 200};
    under.size = {400, 400};
    under.color = {0.8f, 0.6f, 0.2f, 1};
    l.items.push_back(under);
    DrawItem dim = under;
    dim.center = {200, 150};  // the lower part of the screen (y up): rows 100..400 from the top
    dim.size = {360, 300};
    dim.color = tint;
    l.items.push_back(dim);
    renderer.Render(l);
    const SDL_Color in = target->Pixel(200, 300), out = target->Pixel(200, 50);
    auto expect = [&](float u, float d) { return static_cast<int>(std::lround((u * (1 - tint.a) + d * tint.a) * 255)); };
    EXPECT_NEAR(in.r, expect(0.8f, tint.r), 3);
    EXPECT_NEAR(in.g, expect(0.6f, tint.g), 3);
    EXPECT_NEAR(in.b, expect(0.2f, tint.b), 3);
    EXPECT_NEAR(out.r, 204, 2) << "above the dimmer the picture is untouched";
    EXPECT_NEAR(target->Pixel(10, 300).g, 153, 2) << "left of the dimmer too";
  }
}

// A picture knows the part of it that holds ink (any pixel not fully transparent), in its
// texture or its atlas page; a particle on the software renderer is copied from that part
// only and lands where the whole picture would have put it, drawn at its size or stretched.
TEST(PictureInk, IsFoundAndParticlesCopyOnlyItWhereTheWholeWouldGo) {
  std::string error;
  auto target = OffscreenTarget::Create(80, 80, &error);
  ASSERT_TRUE(target) << error;
  // A 20x20 picture with a 4x4 white square at (8, 8); "Empty" holds no ink at all.
  TextureCache cache(target->renderer(), [](std::string_view name, int w, int h) -> std::optional<art::Image> {
    art::Image img(w, h);
    for (auto& p : img.pixels) p = 0;
    if (name == "Empty") return img;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x * 20 >= 8 * w && x * 20 < 12 * w && y * 20 >= 8 * h && y * 20 < 12 * h)
          for (int c = 0; c < 4; ++c) img.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)] = 255;
    return img;
  });
  for (const bool atlas : {false, true}) {
    cache.SetAtlas(atlas);
    cache.Clear();
    const TextureCache::Picture pic = cache.Find(atlas ? "SquareA" : "Square", 20, 20);
    ASSERT_TRUE(pic.texture);
    EXPECT_EQ(pic.ink.x, pic.rect.x + 8) << "atlas " << atlas;
    EXPECT_EQ(pic.ink.y, pic.rect.y + 8) << "atlas " << atlas;
    EXPECT_EQ(pic.ink.w, 4) << "atlas " << atlas;
    EXPECT_EQ(pic.ink.h, 4) << "atlas " << atlas;
    const TextureCache::Picture empty = cache.Find("Empty", 20, 20);
    EXPECT_EQ(empty.ink.w * empty.ink.h, 0) << "atlas " << atlas;
  }
  cache.SetAtlas(false);
  ParticlePainter painter(target->renderer(), cache);
  effects::ParticleCanvas& canvas = painter;  // what the effects draw on
  // Drawn at its size at (30, 30): the square covers 28..31; stretched to 40 at (40, 40): 36..43.
  for (const auto& [size, at, from, to] : {std::tuple{20.0f, 30.0f, 28, 31}, std::tuple{40.0f, 40.0f, 36, 43}}) {
    SDL_SetRenderDrawColor(target->renderer(), 0, 0, 0, 255);
    SDL_RenderClear(target->renderer());
    canvas.Sprite("Square", {at, at}, size, 0, {255, 255, 255, 255});
    painter.Flush();
    int wrong = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        const bool inside = x >= from && x <= to && y >= from && y <= to;
        const SDL_Color p = target->Pixel(x, y);
        wrong += (inside ? p.r < 250 : p.r > 5) ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0) << "size " << size;
  }
}

// What an effect paints lies within its reach (where the still layer takes it to paint), at
// every moment of it, large or small, and near the screen's edge.
TEST(SoftwareParticles, EffectsPaintOnlyWithinTheirReach) {
  constexpr int kW = 240, kH = 320;
  std::string error;
  auto target = OffscreenTarget::Create(kW, kH, &error);
  ASSERT_TRUE(target) << error;
  TextureCache cache(target->renderer());
  ParticlePainter painter(target->renderer(), cache);
  for (const char* effect : {"BlockBurst", "IceBreak", "HorizontalBomb", "VerticalBomb", "Dynamite", "ColorBomb", "Spawn"})
    for (const auto& [x, y, unit] : {std::tuple{120.0f, 160.0f, 30.0f}, std::tuple{20.0f, 300.0f, 60.0f}}) {
      const float length = EffectLength(effect);
      for (int step = 0; step <= 10; ++step) {
        ParticleShot shot;
        shot.effect = effect;
        shot.center = {x, y};
        shot.unit = unit;
        shot.color = {1, 0.7f, 0.4f, 1};
        shot.time = length * static_cast<float>(step) / 10;
        shot.screenWidth = kW;
        shot.screenHeight = kH;
        SDL_SetRenderDrawColor(target->renderer(), 0, 0, 0, 255);
        SDL_RenderClear(target->renderer());
        painter.Draw(shot);
        painter.Flush();
        const SDL_Rect reach = painter.Reach(shot);
        int outside = 0, lit = 0;
        for (int py = 0; py < kH; ++py)
          for (int px = 0; px < kW; ++px) {
            const SDL_Color c = target->Pixel(px, py);
            if (c.r == 0 && c.g == 0 && c.b == 0) continue;
            ++lit;
            const SDL_Point p{px, py};
            if (!SDL_PointInRect(&p, &reach)) ++outside;
          }
        EXPECT_EQ(outside, 0) << effect << " at " << shot.time << " s, unit " << unit;
        if (step == 1) {
          EXPECT_GT(lit, 0) << effect << " shows while running";
        }
      }
    }
}

// On the software renderer a particle is a copy of a picture made with its tint in it, a
// ring and a beam copies of pictures of their own: each lands in its colour and shape (a
// ring solid at its outer edge, clear inside; a beam bright along its middle and only along
// its length), and made pictures no longer drawn are let go.
TEST(SoftwareParticles, TintedPicturesRingsAndBeamsLandAsTold) {
  std::string error;
  auto target = OffscreenTarget::Create(80, 80, &error);
  ASSERT_TRUE(target) << error;
  TextureCache cache(target->renderer(), [](std::string_view, int w, int h) -> std::optional<art::Image> {
    art::Image img(w, h);
    for (auto& p : img.pixels) p = 255;  // all white and opaque
    return img;
  });
  ParticlePainter painter(target->renderer(), cache);
  effects::ParticleCanvas& canvas = painter;
  auto clear = [&] {
    SDL_SetRenderDrawColor(target->renderer(), 0, 0, 0, 255);
    SDL_RenderClear(target->renderer());
  };
  auto near = [](SDL_Color p, int r, int g, int b, int tolerance) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
  };
  // A 20-pixel sprite at (40, 40) covers 30..49, tinted, over black.
  for (const auto& [tint, r, g, b] : {std::tuple{effects::Rgba{255, 255, 255, 255}, 255, 255, 255},
                                      std::tuple{effects::Rgba{255, 128, 0, 255}, 255, 128, 0},
                                      std::tuple{effects::Rgba{0, 0, 255, 128}, 0, 0, 128},
                                      std::tuple{effects::Rgba{200, 100, 50, 64}, 50, 25, 13}}) {
    clear();
    canvas.Sprite("Square", {40, 40}, 20, 0, tint);
    painter.Flush();
    EXPECT_TRUE(near(target->Pixel(35, 44), r, g, b, 6))
        << "tint " << int(tint.r) << "," << int(tint.g) << "," << int(tint.b) << "," << int(tint.a);
    EXPECT_TRUE(near(target->Pixel(30, 30), r, g, b, 6)) << "its corner";
    EXPECT_TRUE(near(target->Pixel(29, 40), 0, 0, 0, 0)) << "left of it";
    EXPECT_TRUE(near(target->Pixel(40, 50), 0, 0, 0, 0)) << "below it";
  }
  // A ring of radius 20, 8 thick (16..24), red.
  clear();
  canvas.Ring({40, 40}, 20, 8, {255, 0, 0, 255});
  painter.Flush();
  EXPECT_GT(target->Pixel(40 + 23, 40).r, 200) << "solid at its outer edge";
  EXPECT_GT(target->Pixel(40, 40 - 23).r, 200) << "all round";
  EXPECT_LT(target->Pixel(40 + 17, 40).r, 60) << "faint at its inner edge";
  EXPECT_EQ(target->Pixel(40, 40).r, 0) << "clear inside";
  EXPECT_EQ(target->Pixel(40 + 27, 40).r, 0) << "nothing outside";
  EXPECT_EQ(target->Pixel(40, 40).g + target->Pixel(40 + 23, 40).g, 0) << "in its colour";
  // A horizontal beam 10 thick from x 10 to 70 along y 40.
  clear();
  canvas.Beam({40, 40}, true, 30, 10, {255, 255, 255, 255});
  painter.Flush();
  EXPECT_GT(target->Pixel(40, 40).r, 200) << "bright along its middle";
  EXPECT_GT(target->Pixel(12, 40).r, 200) << "all along";
  EXPECT_LT(target->Pixel(40, 44).r, 80) << "fading to its edges";
  EXPECT_EQ(target->Pixel(40, 47).r, 0) << "nothing beyond its thickness";
  EXPECT_EQ(target->Pixel(74, 40).r, 0) << "nothing beyond its length";

  EXPECT_GT(painter.madePictures(), 0u);
  for (int frame = 0; frame < ParticlePainter::kForgetAfter + 40; ++frame) painter.BeginFrame();
  EXPECT_EQ(painter.madePictures(), 0u) << "unused pictures are let go";
  EXPECT_EQ(painter.madePixels(), 0u);
}

// Pictures placed in an atlas page come back as they went in, each in a place of its own;
// one too large is refused; a page whose pictures are all released is filled afresh.
TEST(TextureAtlas, PlacesPicturesApartAndReusesAnEmptiedPage) {
  std::string error;
  auto target = OffscreenTarget::Create(64, 32, &error);
  ASSERT_TRUE(target) << error;
  TextureAtlas atlas(target->renderer(), 1);
  auto solid = [](int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    std::vector<Uint8> px(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = r;
      px[i + 1] = g;
      px[i + 2] = b;
      px[i + 3] = 255;
    }
    return px;
  };
  const auto red = solid(20, 10, 255, 0, 0), blue = solid(12, 30, 0, 0, 255);
  const TextureAtlas::Region a = atlas.Place(red.data(), 20 * 4, 20, 10);
  const TextureAtlas::Region b = atlas.Place(blue.data(), 12 * 4, 12, 30);
  ASSERT_NE(a.texture, nullptr);
  ASSERT_EQ(a.texture, b.texture) << "one page";
  EXPECT_FALSE(SDL_HasIntersection(&a.rect, &b.rect));
  EXPECT_EQ(a.rect.w, 20);
  EXPECT_EQ(b.rect.h, 30);

  // Each region drawn at its own size shows its own colour to its very edge.
  SDL_SetTextureBlendMode(a.texture, SDL_BLENDMODE_NONE);
  const SDL_Rect left{0, 0, 20, 10}, right{40, 0, 12, 30};
  SDL_RenderCopy(target->renderer(), a.texture, &a.rect, &left);
  SDL_RenderCopy(target->renderer(), b.texture, &b.rect, &right);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{19, 9}, std::pair{10, 5}}) {
    const SDL_Color c = target->Pixel(x, y);
    EXPECT_EQ(std::make_tuple(c.r, c.g, c.b), std::make_tuple(255, 0, 0)) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{40, 0}, std::pair{51, 29}}) {
    const SDL_Color c = target->Pixel(x, y);
    EXPECT_EQ(std::make_tuple(c.r, c.g, c.b), std::make_tuple(0, 0, 255)) << x << "," << y;
  }

  const auto big = solid(TextureAtlas::kLargest + 1, 4, 1, 2, 3);
  EXPECT_EQ(atlas.Place(big.data(), (TextureAtlas::kLargest + 1) * 4, TextureAtlas::kLargest + 1, 4).texture, nullptr);

  atlas.Release(a);
  atlas.Release(b);
  const TextureAtlas::Region again = atlas.Place(blue.data(), 12 * 4, 12, 30);
  EXPECT_EQ(again.texture, a.texture);
  EXPECT_EQ(again.rect.x, 1) << "the emptied page starts over";
  EXPECT_EQ(again.rect.y, 1);
  EXPECT_EQ(atlas.pages(), 1);
}

}  // namespace
}  // namespace jollop::frontend
