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
#include <SDL.h>

#include <string_view>

#include "engine/math.h"

namespace jollop::frontend {

class TextureCache;

struct ParticleShot {
  std::string_view effect;
  SDL_FPoint center;     // SDL pixels, y down
  float unit = 50;       // pixels in one world unit (the size of a board cell)
  engine::Color color;   // tint; white keeps each effect's own colours
  float time = 0;        // seconds since the effect started
  int screenWidth = 0, screenHeight = 0;
};

// Seconds an effect is visible; after that nothing is drawn (0: it repeats forever).
float EffectLength(std::string_view effect);

class ParticlePainter {
 public:
  ParticlePainter(SDL_Renderer* renderer, TextureCache& textures) : renderer_(renderer), textures_(textures) {}
  void Draw(const ParticleShot& shot);
  // Number of sprites and shapes the last Draw emitted (tests and the benchmark read it).
  int lastPieces() const { return pieces_; }

 private:
  void Sprite(std::string_view texture, SDL_FPoint at, float size, float rotation, SDL_Color color);
  void Ring(SDL_FPoint at, float radius, float thickness, SDL_Color color);
  void Beam(SDL_FPoint at, bool horizontal, float halfLength, float thickness, SDL_Color color);
  void Burst(const ParticleShot& s, std::string_view texture, int count, SDL_Color tint, float speed,
             float gravity, float size, float life);

  SDL_Renderer* renderer_;
  TextureCache& textures_;
  int pieces_ = 0;
};

}  // namespace jollop::frontend
