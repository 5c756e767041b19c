#pragma once
// Texts a player reads come from the localisation tables: these give a text the text of a
// key and keep it in step with the chosen language.
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/ui.h"

namespace jollop::progress {

class AnimatedButton;

// A localised text: the text of `key`, re-read by the localised label when it starts.
engine::Text& LocalText(engine::Node& parent, const std::string& name, std::string_view key, engine::Vec2 pos,
                        engine::Vec2 size, float fontSize, engine::Color color);

// Gives a text the localised text of `key`, re-read by a localised label when it starts.
void Localise(engine::Text& text, std::string_view key);
// Makes a button's caption ("Label") the localised text of `key`.
void LocaliseLabel(AnimatedButton& button, std::string_view key);

}  // namespace jollop::progress
