#pragma once
// Small builders for the screens' layouts: images, texts, labelled and icon buttons, all in
// the shipped art's look (light panels with dark ink, white captions on coloured buttons).
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/ui.h"

namespace jollop::progress { class AnimatedButton; }

namespace jollop::progress::ui {

// Dark purple ink for texts on the light panels.
inline constexpr engine::Color kPanelInk{0.36f, 0.2f, 0.52f, 1};
// White captions on buttons and on the background.
inline constexpr engine::Color kCaption{1, 1, 1, 1};

engine::Node& Image(engine::Node& parent, const std::string& name, const std::string& sprite, engine::Vec2 size,
                    engine::Vec2 pos = {0, 0}, bool takesTouches = false);
engine::Text& Text(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size, float fontSize,
                   const std::string& text = "", engine::Color color = kPanelInk);
// A coloured button ("UI/Button_" + colour) with a white caption child "Label".
AnimatedButton& Button(engine::Node& parent, const std::string& name, const std::string& label, engine::Vec2 pos,
                       engine::Vec2 size = {380, 150}, const std::string& colour = "Green");
// A round-cornered button with an icon (a sprite path) in place of a caption.
AnimatedButton& IconButton(engine::Node& parent, const std::string& name, const std::string& icon, engine::Vec2 pos,
                           float size = 150, const std::string& colour = "Blue");
// The small round close badge at a panel's upper-right corner.
AnimatedButton& CloseBadge(engine::Node& panel, engine::Vec2 panelSize);
// Anchors a node to a point of its parent (0..1 on each axis) with an offset from it.
void AnchorAt(engine::Node& node, engine::Vec2 anchor, engine::Vec2 offset);
// A full-screen popup root with a centred panel and a ribbon title; returns the panel.
// The title text is "Panel/Ribbon/Title".
engine::Node& PopupFrame(engine::Node& root, engine::Vec2 panelSize, const std::string& title);

}  // namespace jollop::progress::ui
