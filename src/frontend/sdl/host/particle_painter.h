#pragma once
// The desktop's drawing of the shared particle effects (frontend/effects): sprites from the
// texture cache, rings and beams as SDL geometry.
#include <SDL.h>

#include <string_view>

#include "engine/core/math.h"
#include "frontend/effects/particle_effects.h"

namespace jollop::frontend {

class TextureCache;

using effects::EffectLength;
using effects::ParticleShot;  // centre in SDL pixels, y down

class ParticlePainter final : public effects::ParticleCanvas {
 public:
  ParticlePainter(SDL_Renderer* renderer, TextureCache& textures);
  ~ParticlePainter() override;
  ParticlePainter(const ParticlePainter&) = delete;
  ParticlePainter& operator=(const ParticlePainter&) = delete;
  void Draw(const ParticleShot& shot);
  // Makes the pictures the effect's particles are drawn from, at the sizes they start at.
  void Prepare(const ParticleShot& shot);
  // Number of sprites and shapes the last Draw emitted (tests and the benchmark read it).
  int lastPieces() const { return pieces_; }

 private:
  void Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba colour) override;
  void Ring(effects::Point at, float radius, float thickness, effects::Rgba colour) override;
  void Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba colour) override;

  // On the software renderer, whose large triangles are costly, a beam is a white strip
  // holding its across-profile, stretched along it and tinted.
  SDL_Texture* BeamTexture(bool horizontal);

  SDL_Renderer* renderer_;
  TextureCache& textures_;
  int pieces_ = 0;
  bool spin_ = true;  // particles turn as they fly (not on the software renderer)
  bool pictures_ = false;  // beams from a picture (the software renderer)
  SDL_Texture* beams_[2] = {nullptr, nullptr};  // across-profile: vertical strip, horizontal strip
};

}  // namespace jollop::frontend
