#pragma once
// The desktop's drawing of the shared particle effects (frontend/effects): sprites from the
// texture cache, rings and beams as SDL geometry. Pieces are gathered into one batch of
// triangles per texture (rings and untextured beams share one), across the effects drawn
// one after another, and each batch goes to SDL in a single draw on Flush.
// The software renderer's blitter is fast only for a copy at the picture's own size without
// a tint; a tinted or stretched copy takes its slow per-pixel path, and its triangles are
// slower still. There a particle is a copy of a picture made ahead at its whole-pixel size
// with its tint (quantised to 32 steps a channel) already in its pixels, and a ring is a
// copy of a ring picture made the same way; both are kept while in use. Batches then hold
// those copies, in the same order the triangles would have gone.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frontend/art/image.h"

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
  // The screen pixels (x, y, w, h) the effect's pieces may paint as Draw draws them now;
  // empty when it paints none.
  SDL_Rect Reach(const ParticleShot& shot) const;
  // Makes the pictures the effect's particles are drawn from, at the sizes they start at.
  void Prepare(const ParticleShot& shot);
  // Number of sprites and shapes the last Draw emitted (tests and the benchmark read it).
  int lastPieces() const { return pieces_; }
  // Call once per rendered frame: made pictures unused for a while are let go.
  void BeginFrame();
  // Pictures made with their tint in them (software renderer), and their pixels.
  std::size_t madePictures() const { return made_.size(); }
  std::size_t madePixels() const { return madePixels_; }
  static constexpr int kForgetAfter = 120;                   // frames a made picture is kept unused
  static constexpr std::size_t kMadePixels = 4u << 20;       // pixels kept before the oldest go

 private:
  void Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba colour) override;
  void Ring(effects::Point at, float radius, float thickness, effects::Rgba colour) override;
  void Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba colour) override;

  // On the software renderer, whose large triangles are costly, a beam is a white strip
  // holding its across-profile, stretched along it and tinted.
  SDL_Texture* BeamTexture(bool horizontal);

  // A picture made with its tint, cropped to its ink: drawn at (x, y) + offset of its box.
  struct Made {
    SDL_Texture* texture = nullptr;  // null: nothing to draw (no ink)
    SDL_Rect ink{};                  // where the texture lies in the picture's box
    std::vector<SDL_Rect> parts;     // when not all of it: the parts with ink, in the box
    std::uint64_t lastUsed = 0;
  };
  struct Copy {
    SDL_Texture* texture;
    SDL_Rect src, dst;
  };
  // The untinted picture of `name` at px x px, drawn once.
  const art::Image& Plain(const std::string& name, int px, bool frameWaits);
  // The picture of `name` at px x px tinted with `colour`, made on first use.
  const Made& Tinted(std::string_view name, int px, effects::Rgba colour);
  // A ring's picture: `box` pixels square around its centre at the box's middle.
  const Made& RingPicture(int box, float inner, float outer, effects::Rgba colour);
  // A piece of a beam `across` pixels thick and kBeamTile long, tinted.
  const Made& BeamPicture(bool horizontal, int across, effects::Rgba colour);
  static constexpr int kRingTile = 32, kBeamTile = 64;
  // Rings larger are drawn as triangles. A ring's picture holds mostly empty pixels, but
  // only the tiles it crosses are drawn and copied, which costs far less than the blended
  // triangles of a ring as large as a blast on a large screen.
  static constexpr float kLargestRing = 1024;
  // Sprites up to kExact pixels are made pictures, at every whole-pixel size.
  static constexpr int kExact = 96;
  Made Upload(std::vector<Uint32>& argb, int w, int h);
  void Forget(std::size_t keepPixels);

  // The triangles of one texture (null: untextured), as vertices three by three, and on
  // the software renderer the copies of one picture.
  struct Batch {
    const void* key = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<Copy> copies;
  };
  Batch& BatchOf(const void* key, SDL_Texture* texture);
  std::vector<SDL_Vertex>& BatchFor(SDL_Texture* texture) { return BatchOf(texture, texture).vertices; }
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
  // Software renderer: untinted pictures by name (index: size), made ones by what they show.
  std::unordered_map<std::string, std::vector<art::Image>> plain_;
  std::unordered_map<std::uint64_t, Made> made_;
  std::size_t madePixels_ = 0;
  std::uint64_t frame_ = 1;
};

}  // namespace jollop::frontend
