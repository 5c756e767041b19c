#pragma once
// Particle effects drawn procedurally from the effect's name and running time: the same
// name and time always give the same picture, so a burst needs no state of its own.
//   "BlockBurst"   coloured shards thrown out and falling, with a quick ring
//   "IceBreak"     pale shards, glints and a frosty ring
//   a name with "Horizontal" / "Vertical" (the line bombs): a beam sweeping across the
//                  screen along that axis, with sparks
//   "Dynamite"     a flash, a wide shock ring and a shower of sparks
//   "ColorBomb"    rainbow rays turning outwards, with stars
//   "Spawn"        stars drawn in to the spot and a closing ring
//   any other      a small ring of twinkling stars, repeating each second
// An effect is told as a list of three kinds of pieces to a ParticleCanvas, which each host
// draws its own way (SDL geometry on the desktop, a 2-D canvas in the browser).
#include <cstdint>
#include <string_view>

#include "engine/core/math.h"

namespace jollop::frontend::effects {

struct Rgba {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct Point {
  float x = 0, y = 0;  // output pixels, y down
};

class ParticleCanvas {
 public:
  virtual ~ParticleCanvas() = default;
  // A picture of the art catalogue, `size` pixels square, turned clockwise by `rotation`
  // degrees, tinted with `colour`.
  virtual void Sprite(std::string_view texture, Point at, float size, float rotation, Rgba colour) = 0;
  // A ring, solid at its outer edge and fading towards the centre.
  virtual void Ring(Point at, float radius, float thickness, Rgba colour) = 0;
  // A band along one axis, solid along its middle and fading to both edges.
  virtual void Beam(Point at, bool horizontal, float halfLength, float thickness, Rgba colour) = 0;
};

struct ParticleShot {
  std::string_view effect;
  Point center;          // output pixels, y down
  float unit = 50;       // pixels in one world unit (the size of a board cell)
  engine::Color color;   // tint; white keeps each effect's own colours
  float time = 0;        // seconds since the effect started
  int screenWidth = 0, screenHeight = 0;
};

// Seconds an effect is visible; after that nothing is drawn (0: it repeats forever).
float EffectLength(std::string_view effect);

// Tells the pieces of one frame of the effect to `canvas`; returns how many it told.
int DrawEffect(const ParticleShot& shot, ParticleCanvas& canvas);

}  // namespace jollop::frontend::effects
