#pragma once
// The desktop's drawing of the shared particle effects (frontend/effects): sprites from the
// texture cache, rings and beams as SDL geometry.
#include <SDL.h>

#include <string_view>

#include "engine/math.h"
#include "frontend/effects/particle_effects.h"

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

using effects::EffectLength;

class ParticlePainter final : public effects::ParticleCanvas {
 public:
  ParticlePainter(SDL_Renderer* renderer, TextureCache& textures);
  void Draw(const ParticleShot& shot);
  // Number of sprites and shapes the last Draw emitted (tests and the benchmark read it).
  int lastPieces() const { return pieces_; }

 private:
  void Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba colour) override;
  void Ring(effects::Point at, float radius, float thickness, effects::Rgba colour) override;
  void Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba colour) override;

  SDL_Renderer* renderer_;
  TextureCache& textures_;
  int pieces_ = 0;
  bool spin_ = true;  // particles turn as they fly (not on the software renderer)
};

}  // namespace jollop::frontend
