/*
 * Checks that a mask laid over a panel takes the touches meant for a button beneath it. One click
 * first proves that the button works, so the later silence can only come from the mask. The click
 * is then repeated by path and by screen position, and the counter must stay at one.
 */
#include <gtest/gtest.h>

#include "data/utility.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/ui.h"

namespace jollop::data {
namespace {

using namespace jollop::engine;

TEST(UtilityMask, CoversTheParentAndSwallowsItsTouches) {
  HeadlessHost h({540, 960, ""});
  Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<CanvasScaler>();
  canvas.AddComponent<Canvas>();
  Node& panel = CreateUINode(canvas, "Panel", {400, 300});
  Node& button = CreateUINode(panel, "Play", {200, 100});
  button.AddComponent<Image>();
  int clicks = 0;
  button.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  ASSERT_TRUE(h.ClickPath("Canvas/Panel/Play"));
  ASSERT_EQ(clicks, 1);

  Node& mask = Utility::CreateUIMask({0, 0, 0, 0.5f}, panel);
  EXPECT_EQ(mask.name(), "mask");
  EXPECT_EQ(mask.parent(), &panel);
  EXPECT_EQ(mask.GetSiblingIndex(), static_cast<int>(panel.childCount()) - 1);
  const RectTransform& r = *mask.rectIfAny();
  EXPECT_EQ(r.anchorMin, (Vec2{0, 0}));
  EXPECT_EQ(r.anchorMax, (Vec2{1, 1}));
  // The anchors stretch the mask over the whole 400 by 300 panel, and it is 10 units larger on
  // each axis.
  EXPECT_EQ(mask.RectSize(), (Vec2{410, 310}));
  EXPECT_EQ(mask.localScale(), (Vec3{1, 1, 1}));
  const Image* image = mask.GetComponent<Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->raycastTarget);
  EXPECT_EQ(image->color, (Color{0, 0, 0, 0.5f}));

  EXPECT_FALSE(h.ClickPath("Canvas/Panel/Play"));
  h.PressAt(HeadlessHost::ScreenCenter(button));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace jollop::data
