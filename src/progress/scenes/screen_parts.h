#pragma once
// Layout pieces the home screen and the level map share: the screen canvas with its
// scaling adjuster and background, and the coin balance badge (with the local-text helpers
// of the screens layer, which most of their users want too).
#include <string>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui.h"
#include "screens/local_text.h"

namespace jollop::progress {

// A root canvas named `name` with the UI scaling adjuster and a background that covers the
// screen ("Background").
engine::Node& ScreenCanvas(engine::Scene& scene, const std::string& name, int sortingOrder = 0);
// The scene's loader, first among the roots so the game manager exists before the rest.
void AddLoader(engine::Scene& scene);
// A badge with the coin icon and the balance ("CoinBar/Amount"), kept up to date from the
// coin wallet while it lives.
engine::Text& CoinBar(engine::Node& parent, engine::Vec2 anchor, engine::Vec2 offset);

}  // namespace jollop::progress
