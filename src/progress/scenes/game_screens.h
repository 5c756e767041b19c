#pragma once
// The game's three scenes ("HomeScene", "LevelScene", "GameScene"), the game manager's
// template and the popups of the home screen and the level map, registered with a host.
#include "engine/core/host.h"

namespace jollop::progress {

inline constexpr const char* kHomeScene = "HomeScene";
inline constexpr const char* kLevelScene = "LevelScene";
inline constexpr const char* kGameScene = "GameScene";

// The board scene plays the game manager's last chosen level and reads the manager's flags.
void RegisterGameScreens(engine::Host& host);
// The popup templates of the home screen and the map (once per host).
void RegisterScreenPopups(engine::Resources& resources);

}  // namespace jollop::progress
