#pragma once
// Layout pieces the home screen and the level map share: the screen canvas with its
// scaling adjuster and background, and the coin balance badge.
#include <string>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui.h"

namespace jollop::progress {

class AnimatedButton;

// A root canvas named `name` with the UI scaling adjuster and a background that covers the
// screen ("Background").
engine::Node& ScreenCanvas(engine::Scene& scene, const std::string& name, int sortingOrder = 0);
// The scene's loader, first among the roots so the game manager exists before the rest.
void AddLoader(engine::Scene& scene);
// A badge with the coin icon and the balance ("CoinBar/Amount"), kept up to date from the
// coin wallet while it lives.
engine::Text& CoinBar(engine::Node& parent, engine::Vec2 anchor, engine::Vec2 offset);
// A localised text: the text of `key`, re-read by the localised label when it starts.
engine::Text& LocalText(engine::Node& parent, const std::string& name, std::string_view key, engine::Vec2 pos,
                        engine::Vec2 size, float fontSize, engine::Color color);

// Gives a text the localised text of `key`, re-read by a localised label when it starts.
void Localise(engine::Text& text, std::string_view key);
// Makes a button's caption ("Label") the localised text of `key`.
void LocaliseLabel(AnimatedButton& button, std::string_view key);

}  // namespace jollop::progress
