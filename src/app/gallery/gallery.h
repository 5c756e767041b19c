#pragma once
// The gallery's entries: one picture per scene and per popup, each opened over its usual
// scene with realistic data. Any source file of the gallery's entries/ folder adds its own
// with a static GalleryEntry::Registration, so no shared list needs editing:
//
//   static const GalleryEntry::Registration kWin{{"Popups/WinPopup", "GameScene", ...}};
#include <functional>
#include <string>
#include <vector>

#include "engine/core/host.h"
#include "platform/preferences.h"

namespace jollop::app {

struct GalleryEntry {
  std::string name;   // the scene or popup path; the picture is OUT_DIR/<name>.png
  std::string scene;  // the scene it is shown over
  // Before start-up: the player's stored state (preferences) for this picture.
  std::function<void(platform::Preferences&)> prepare;
  // Once the scene is on screen: opens the popup (or changes the scene's state).
  std::function<void(engine::Host&)> open;
  double settleSeconds = 1.2;  // game time after `open` before the picture

  struct Registration {
    explicit Registration(GalleryEntry entry);
  };
};

// Every registered entry, sorted by name.
std::vector<GalleryEntry> GalleryEntries();

// A player part-way through the game: coins, stars on the first levels, level 6 to play.
void TypicalPlayer(platform::Preferences& prefs);

}  // namespace jollop::app
