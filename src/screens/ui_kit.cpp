/*
 * Builds the nodes from which the screens assemble their layouts. The builders create a node under
 * the given parent, place it by its anchored position, attach the components that draw or animate
 * it, and return a reference for the caller to go on wiring. Button and IconButton nest a Text or
 * an Image inside themselves, and PopupFrame puts both together as a panel with a ribbon. No state
 * is kept here, and strings are shown as passed in, so localising is left to the caller.
 */
#include "screens/ui_kit.h"

#include "engine/anim/animation.h"
#include "framework/widgets/best_fit_text.h"
#include "screens/popup.h"

namespace jollop::progress::ui {

engine::Node& Image(engine::Node& parent, const std::string& name, const std::string& sprite, engine::Vec2 size,
                    engine::Vec2 pos, bool takesTouches) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  auto& image = n.AddComponent<engine::Image>();
  image.sprite = sprite;
  // Off unless the caller asks for it, so that an icon laid over a button or a card does not take
  // the touches meant for it.
  image.raycastTarget = takesTouches;
  return n;
}

engine::Text& Text(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size, float fontSize,
                   const std::string& text, engine::Color color) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  auto& t = n.AddComponent<engine::Text>();
  t.fontSize = fontSize;
  t.text = text;
  t.color = color;
  return t;
}

AnimatedButton& Button(engine::Node& parent, const std::string& name, const std::string& label, engine::Vec2 pos,
                       engine::Vec2 size, const std::string& colour) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  n.AddComponent<engine::Image>().sprite = "UI/Button_" + colour;
  n.AddComponent<engine::Animator>();
  // The caption scales with the button: at the default 380 x 150 it is a 340 x 120 box, raised by
  // 6, with font size 57.
  Text(n, "Label", {0, size.y * 0.04f}, {size.x - 40, size.y - 30}, size.y * 0.38f, label, kCaption);
  return n.AddComponent<AnimatedButton>();
}

AnimatedButton& IconButton(engine::Node& parent, const std::string& name, const std::string& icon, engine::Vec2 pos,
                           float size, const std::string& colour) {
  engine::Node& n = engine::CreateUINode(parent, name, {size, size});
  n.rect().anchoredPosition = pos;
  n.AddComponent<engine::Image>().sprite = "UI/Button_" + colour;
  n.AddComponent<engine::Animator>();
  // At the default size of 150 the icon is 93 square and sits 4.5 above the centre.
  Image(n, "Icon", icon, {size * 0.62f, size * 0.62f}, {0, size * 0.03f});
  return n.AddComponent<AnimatedButton>();
}

AnimatedButton& CloseBadge(engine::Node& panel, engine::Vec2 panelSize) {
  engine::Node& n = engine::CreateUINode(panel, "CloseButton", {130, 130});
  // Measured from the panel's centre: a 940 x 1180 panel puts the badge at (420, 540). panelSize
  // must be the panel's real size, or the badge misses the corner.
  n.rect().anchoredPosition = {panelSize.x / 2 - 50, panelSize.y / 2 - 50};
  n.AddComponent<engine::Image>().sprite = "UI/Close";
  n.AddComponent<engine::Animator>();
  return n.AddComponent<AnimatedButton>();
}

void AnchorAt(engine::Node& node, engine::Vec2 anchor, engine::Vec2 offset) {
  engine::RectTransform& r = node.rect();
  // Equal minimum and maximum anchors pin the node to one point, so it keeps its own size instead
  // of stretching with the parent.
  r.anchorMin = r.anchorMax = anchor;
  r.anchoredPosition = offset;
}

engine::Node& PopupFrame(engine::Node& root, engine::Vec2 panelSize, const std::string& title) {
  root.StretchToParent();
  root.AddComponent<engine::Animator>();
  engine::Node& panel = engine::CreateUINode(root, "Panel", panelSize);
  panel.AddComponent<engine::Image>().sprite = "UI/Panel";
  // The ribbon's centre lies 10 below the panel's top edge, so most of its upper half stands out
  // above the panel.
  engine::Node& ribbon = Image(panel, "Ribbon", "UI/Ribbon", {720, 240}, {0, panelSize.y / 2 - 10});
  // Within the ribbon's front band, not over its folds; long titles (some languages) shrink.
  engine::Text& t = Text(ribbon, "Title", {0, 22}, {500, 120}, 68, title, kCaption);
  auto& fit = t.node().AddComponent<framework::BestFitBitmapFontText>();
  // The upper bound repeats the font size given to Text above, so the two change together; the
  // lower one lets a title shrink to half.
  fit.minResizeSize = 34;
  fit.maxResizeSize = 68;
  return panel;
}

}  // namespace jollop::progress::ui
