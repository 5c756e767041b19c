// The desktop's vibration: the whole picture moves by one offset per frame, never further
// than the kick, and is still again after the shake's time.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/sdl/host/screen_shake.h"

namespace jollop::frontend {
namespace {

// Checks that the shake wrapper passes draw lists to an inner renderer with one offset per frame
// added to item centres and clip rectangles. A recording renderer keeps a copy of each list it
// receives, so the tests compare the newest copy with the unshaken input.
struct RecordingRenderer final : engine::Renderer {
  void Render(const engine::DrawList& list) override { frames.push_back(list); }
  std::vector<engine::DrawList> frames;
};

engine::DrawList TwoItems() {
  engine::DrawList list;
  list.items.resize(2);
  list.items[0].center = {100, 200};
  list.items[1].center = {300, 400};
  list.items[1].clipped = true;
  // Only this item is clipped, so a clip rectangle left behind by the shake would show here.
  list.items[1].clipRect = {250, 350, 100, 100};
  return list;
}

TEST(ScreenShake, MovesEveryItemAlikeWithinTheKickThenStops) {
  RecordingRenderer inner;
  ScreenShake shake(inner);
  const engine::DrawList list = TwoItems();
  shake.Render(list);
  EXPECT_EQ(inner.frames.back().items[0].center.x, 100) << "still before a kick";
  shake.Kick(10);
  bool moved = false;
  // Rounded up so the loop spans the whole shake; the stillness checks after it depend on that.
  const int frames = static_cast<int>(std::ceil(ScreenShake::kSeconds / ScreenShake::kFrameSeconds));
  for (int i = 0; i < frames; ++i) {
    shake.Render(list);
    const auto& items = inner.frames.back().items;
    const float dx = items[0].center.x - 100, dy = items[0].center.y - 200;
    // Allows the full kick on one axis and 0.6 of it on the other: 10 * sqrt(1.36) is about 11.66.
    EXPECT_LE(std::hypot(dx, dy), 10.0f * std::sqrt(1 + 0.36f) + 1e-3f);
    EXPECT_NEAR(items[1].center.x - 300, dx, 1e-3f);
    EXPECT_NEAR(items[1].clipRect.x - 250, dx, 1e-3f);
    EXPECT_NEAR(items[1].clipRect.y - 350, dy, 1e-3f);
    moved = moved || dx != 0 || dy != 0;
  }
  EXPECT_TRUE(moved);
  EXPECT_FALSE(shake.shaking());
  shake.Render(list);
  EXPECT_EQ(inner.frames.back().items[0].center.y, 200);
}

TEST(ScreenShake, WeakerKickDoesNotCutAStrongShakeShort) {
  RecordingRenderer inner;
  ScreenShake shake(inner);
  shake.Kick(28);
  // Uses up one frame so the weaker kick lands mid-shake.
  shake.NextOffset();
  shake.Kick(8);
  const engine::Vec2 next = shake.NextOffset();
  EXPECT_GT(std::hypot(next.x, next.y), 8.0f);
}

}  // namespace
}  // namespace jollop::frontend
