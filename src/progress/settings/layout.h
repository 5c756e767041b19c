#pragma once
// Building blocks of the sign-in, settings, rating and exit popups' layouts: a centred panel
// with a title, labels and buttons whose texts come from the localisation tables.
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/ui.h"
#include "progress/popup.h"

namespace jollop::progress::layout {

inline constexpr engine::Color kInk{0.36f, 0.2f, 0.52f, 1};

// A label; `key` is a text key (empty: no text yet).
engine::Text& Label(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                    float fontSize, std::string_view key = {});
// A coloured button ("UI/Button_" + colour) with a localised caption.
AnimatedButton& TextButton(engine::Node& parent, const std::string& name, std::string_view key, engine::Vec2 pos,
                           const std::string& colour = "Green", engine::Vec2 size = {380, 150});
// A button drawn by one sprite.
AnimatedButton& IconButton(engine::Node& parent, const std::string& name, const std::string& sprite,
                           engine::Vec2 pos, engine::Vec2 size);
// Stretches the popup root over its surface and gives it the animator and a centred
// "Panel" with the title `titleKey`; returns the panel.
engine::Node& Panel(engine::Node& root, engine::Vec2 size, std::string_view titleKey);
// The round close button in the panel's top right corner.
AnimatedButton& CloseButton(engine::Node& panel);

}  // namespace jollop::progress::layout
