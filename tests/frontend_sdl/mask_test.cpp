// A scroll view's viewport (RectMask) clips what is drawn under it, also inside nested masks.
#include <gtest/gtest.h>

#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/sdl_renderer.h"

namespace jollop::frontend {
namespace {

TEST(RectMaskDrawing, ContentIsClippedToTheViewport) {
  std::string error;
  auto target = OffscreenTarget::Create(200, 200, &error);
  ASSERT_TRUE(target) << error;
  SdlRenderer renderer(target->renderer());
  engine::HeadlessHost h({200, 200, ""});
  engine::Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<engine::Canvas>();
  // A 100x100 viewport in the middle, with content twice as large scrolled to the right.
  engine::Node& viewport = engine::CreateUINode(canvas, "Viewport", {100, 100});
  viewport.AddComponent<engine::RectMask>();
  engine::Node& content = engine::CreateUINode(viewport, "Content", {200, 200});
  content.rect().anchoredPosition = {40, 0};
  content.AddComponent<engine::Image>().color = {1, 0, 0, 1};
  // An unmasked sibling at the top left.
  engine::Node& badge = engine::CreateUINode(canvas, "Badge", {20, 20});
  badge.rect().anchoredPosition = {-85, 85};
  badge.AddComponent<engine::Image>().color = {0, 0, 1, 1};

  const engine::DrawList list = h.host().BuildDrawList();
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_TRUE(list.items[0].clipped);
  EXPECT_FLOAT_EQ(list.items[0].clipRect.x, 50);
  EXPECT_FLOAT_EQ(list.items[0].clipRect.width, 100);
  EXPECT_FALSE(list.items[1].clipped);
  renderer.Render(list);

  EXPECT_GT(target->Pixel(100, 100).r, 200) << "inside the viewport";
  EXPECT_GT(target->Pixel(148, 52).r, 200);
  EXPECT_LT(target->Pixel(160, 100).r, 100) << "content right of the viewport is clipped";
  EXPECT_LT(target->Pixel(100, 40).r, 100) << "content above the viewport is clipped";
  EXPECT_GT(target->Pixel(15, 15).b, 200) << "the unmasked badge still draws";

  // A mask inside a mask clips to both.
  engine::Node& inner = engine::CreateUINode(content, "Inner", {60, 60});
  inner.rect().anchoredPosition = {-40, 40};  // centre at screen (100, 140): half outside the viewport
  inner.AddComponent<engine::RectMask>();
  engine::Node& dot = engine::CreateUINode(inner, "Dot", {100, 100});
  dot.AddComponent<engine::Image>().color = {0, 1, 0, 1};
  renderer.Render(h.host().BuildDrawList());
  EXPECT_GT(target->Pixel(100, 70).g, 200) << "inside both masks";
  EXPECT_LT(target->Pixel(100, 45).g, 100) << "outside the outer viewport";
  EXPECT_LT(target->Pixel(60, 70).g, 100) << "outside the inner mask";
}

}  // namespace
}  // namespace jollop::frontend
