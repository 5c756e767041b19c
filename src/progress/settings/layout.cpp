/*
 * Creates the nodes of popup layouts: a panel with its title, and the labels and buttons placed on
 * it. Both button builders make a node with an image and an animator, add the button component
 * last and return it, so the caller can attach the click handler. Texts are looked up once while
 * building, and nothing here refreshes them later.
 */
#include "progress/settings/layout.h"

#include "data/lt_localization.h"
#include "engine/animation.h"

namespace jollop::progress::layout {

engine::Text& Label(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                    float fontSize, std::string_view key) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  auto& t = n.AddComponent<engine::Text>();
  t.fontSize = fontSize;
  t.color = kInk;
  if (!key.empty()) t.text = data::LTLocalization::GetText(key);
  return t;
}

AnimatedButton& TextButton(engine::Node& parent, const std::string& name, std::string_view key, engine::Vec2 pos,
                           const std::string& colour, engine::Vec2 size) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  n.AddComponent<engine::Image>().sprite = "UI/Button_" + colour;
  n.AddComponent<engine::Animator>();
  // The caption scales with the button: at the default 380 by 150 it gets a 350 by 120 box and
  // font size 54.
  auto& label = Label(n, "Label", {0, 6}, {size.x - 30, size.y - 30}, size.y * 0.36f, key);
  label.color = engine::Color::White();
  label.bestFit = true;
  return n.AddComponent<AnimatedButton>();
}

AnimatedButton& IconButton(engine::Node& parent, const std::string& name, const std::string& sprite,
                           engine::Vec2 pos, engine::Vec2 size) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  auto& image = n.AddComponent<engine::Image>();
  image.sprite = sprite;
  image.preserveAspect = true;
  n.AddComponent<engine::Animator>();
  return n.AddComponent<AnimatedButton>();
}

engine::Node& Panel(engine::Node& root, engine::Vec2 size, std::string_view titleKey) {
  root.StretchToParent();
  root.AddComponent<engine::Animator>();
  engine::Node& panel = engine::CreateUINode(root, "Panel", size);
  panel.AddComponent<engine::Image>().sprite = "UI/Panel";
  // For a panel 900 high the title's centre is at y 330, which is 120 below the top edge.
  auto& title = Label(panel, "Title", {0, size.y / 2 - 120}, {size.x - 220, 120}, 76, titleKey);
  title.bestFit = true;
  return panel;
}

AnimatedButton& CloseButton(engine::Node& panel) {
  const engine::Vec2 size = panel.rect().sizeDelta;
  // A centre 70 in from both edges and a width of 120 leave a margin of 10.
  return IconButton(panel, "CloseButton", "UI/Close", {size.x / 2 - 70, size.y / 2 - 70}, {120, 120});
}

}  // namespace jollop::progress::layout
