// What a subtree can draw: the list a renderer prepares before the subtree shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/headless_host.h"
#include "engine/ui.h"

namespace jollop::engine {
namespace {

// A hidden panel holds an image, a disabled image, a text under an inactive child and a
// stopped effect: all of it is listed, laid out where it stands, and nothing of it is in
// the frame's own list.
TEST(BuildDrawListOf, ListsAHiddenSubtreeWithEverythingItCanShow) {
  HeadlessHost h({540, 960, ""});
  Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<Canvas>();
  Node& panel = CreateUINode(canvas, "Panel", {300, 200});
  panel.SetActive(false);
  panel.AddComponent<Image>().sprite = "UI/Panel";
  Image& off = CreateUINode(panel, "Off", {40, 40}).AddComponent<Image>();
  off.sprite = "UI/Close";
  off.set_enabled(false);
  Node& inner = CreateUINode(panel, "Inner", {200, 60});
  inner.SetActive(false);
  Text& label = inner.AddComponent<Text>();
  label.text = "Settings";
  label.fontSize = 30;
  ParticleEffect& fx = CreateUINode(panel, "Sparkle", {10, 10}).AddComponent<ParticleEffect>();
  fx.effect = "Sparkle";
  h.StepFrame();

  for (const DrawItem& d : h.host().BuildDrawList().items) EXPECT_NE(d.texture, "UI/Panel") << "hidden from the frame";

  const DrawList list = h.host().BuildDrawListOf(panel);
  EXPECT_EQ(list.screenWidth, 540);
  EXPECT_EQ(list.screenHeight, 960);
  std::vector<std::string> names;
  for (const DrawItem& d : list.items) names.push_back(d.kind == DrawItem::Kind::Text ? d.text : d.texture);
  EXPECT_EQ(names, (std::vector<std::string>{"UI/Panel", "UI/Close", "Settings", "Sparkle"}));
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_FLOAT_EQ(list.items[0].size.x, 300);
  EXPECT_FLOAT_EQ(list.items[0].size.y, 200);
  EXPECT_FLOAT_EQ(list.items[0].center.x, 270) << "laid out at the screen's centre";
  EXPECT_FLOAT_EQ(list.items[2].fontSize, 30);
}

}  // namespace
}  // namespace jollop::engine
