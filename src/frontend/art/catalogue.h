// The catalogue of every image the game draws, keyed by name.
//
// Board pieces (square):
//   "Game/Block1" .. "Game/Block6"  colour blocks, each with its own silhouette so colour is
//                                   never the only cue: 1 red heart, 2 blue circle,
//                                   3 green triangle, 4 yellow star, 5 purple diamond,
//                                   6 orange rounded square
//   "Game/Ball", "Game/Stone", "Game/Collectable"
//   "Game/HorizontalBomb", "Game/VerticalBomb", "Game/Dynamite", "Game/ColorBomb"
//   "Game/Ice"                      translucent cover drawn over a cell's piece
//   "Game/Empty"                    a hole in the board
//   "Game/CellLight", "Game/CellDark"  the two alternating cell backgrounds
//   "Game/BoardBack"                the tray behind the cells (square, nine-slice)
// Goal icons (square, a piece on a round badge):
//   "Goal/Block1" .. "Goal/Block6", "Goal/Ball", "Goal/Stone", "Goal/Collectable", "Goal/Ice"
// Interface:
//   "UI/Button_<Colour>" and "UI/Button_<Colour>_Pressed" for Green, Blue, Orange, Red,
//                                   Purple, Yellow, Grey (aspect 2.5, nine-slice)
//   "UI/Panel"                      popup frame (square, nine-slice)
//   "UI/PanelInner"                 inset area inside a panel (square, nine-slice)
//   "UI/Ribbon"                     title banner for a popup (aspect 3)
//   "UI/Backdrop"                   the darkening layer behind popups (aspect 9:16)
//   "UI/Background"                 the scene background (aspect 9:16)
//   "UI/StarFilled", "UI/StarEmpty", "UI/Coin", "UI/Heart"
//   "UI/Tick", "UI/Cross", "UI/Plus", "UI/Close", "UI/Lock"
//   "UI/LevelCurrent", "UI/LevelPlayed", "UI/LevelLocked"   level-map buttons
//   "UI/Icon_Settings", "UI/Icon_Sound", "UI/Icon_Music", "UI/Icon_Play", "UI/Icon_Back",
//   "UI/Icon_Pause", "UI/Icon_Moves", "UI/Icon_Clock", "UI/Icon_Hand"
//                                   white glyphs to print on buttons and badges
//   "UI/Dollar", "UI/Wheel"         cash reward bill and the lucky wheel
//   "UI/BarBack", "UI/BarFill"      score bar track and fill (aspect 4, nine-slice)
// Particles (square, white or near-white so they can be tinted):
//   "Particle/Spark", "Particle/Circle", "Particle/Shard", "Particle/Star"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/art/image.h"

namespace jollop::frontend::art {

struct ImageInfo {
  std::string name;
  float aspect = 1.0F;  // natural width / height
  float slice = 0.0F;   // nine-slice border as a fraction of the height (0: not stretchable)
};

// Every catalogue entry, in a stable order.
const std::vector<ImageInfo>& Catalogue();
const ImageInfo* FindImage(std::string_view name);

// Draws `name` `size` pixels tall at its natural aspect; nothing for an unknown name or a
// size below 1.
std::optional<Image> Draw(std::string_view name, int size);
// Draws `name` into exactly width x height pixels. Square pieces keep their proportions and
// are centred; stretchable images fill the area.
std::optional<Image> Draw(std::string_view name, int width, int height);

}  // namespace jollop::frontend::art
