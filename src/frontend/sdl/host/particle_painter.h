#pragma once
// The desktop's drawing of the shared particle effects (frontend/effects): sprites from the
// texture cache, rings and beams as SDL geometry. Pieces are gathered into one batch of
// triangles per texture (rings and untextured beams share one), across the effects drawn
// one after another, and each batch goes to SDL in a single draw on Flush.
#include <SDL.h>

#include <string_view>
#include <vector>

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
  // Adds the effect's pieces to the batches; nothing reaches the screen before Flush.
  void Draw(const ParticleShot& shot);
  // Draws the gathered batches, in the order their textures first came, and empties them;
  // returns the draw calls it made.
  int Flush();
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

  // The triangles of one texture (null: untextured), as vertices three by three.
  struct Batch {
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
  };
  std::vector<SDL_Vertex>& BatchFor(SDL_Texture* texture);
  // A quad (corners in order around it) as two triangles.
  static void Quad(std::vector<SDL_Vertex>& out, const SDL_Vertex (&corner)[4]);

  SDL_Renderer* renderer_;
  TextureCache& textures_;
  int pieces_ = 0;
  std::vector<Batch> batches_;  // in first-use order; emptied, not freed, by Flush
  std::size_t used_ = 0;        // batches holding triangles
  bool spin_ = true;  // particles turn as they fly (not on the software renderer)
  bool pictures_ = false;  // beams from a picture (the software renderer)
  SDL_Texture* beams_[2] = {nullptr, nullptr};  // across-profile: vertical strip, horizontal strip
};

}  // namespace jollop::frontend
