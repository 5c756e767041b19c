#include "frontend/sdl/host/particle_painter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frontend/sdl/host/texture_cache.h"

namespace jollop::frontend {
namespace {

constexpr float kPi = 3.14159265358979f;

SDL_Color Sdl(effects::Rgba c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

ParticlePainter::ParticlePainter(SDL_Renderer* renderer, TextureCache& textures)
    : renderer_(renderer), textures_(textures) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) spin_ = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
  pictures_ = !spin_;
}

ParticlePainter::~ParticlePainter() {
  for (SDL_Texture* tex : beams_)
    if (tex) SDL_DestroyTexture(tex);
}

namespace {
SDL_Texture* WhiteTexture(SDL_Renderer* renderer, int w, int h, const std::vector<Uint32>& argb) {
  SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, argb.data(), w * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  return tex;
}
}  // namespace

SDL_Texture* ParticlePainter::BeamTexture(bool horizontal) {
  SDL_Texture*& tex = beams_[horizontal ? 0 : 1];
  if (tex) return tex;
  // Transparent edge, bright core, transparent edge, across the beam.
  constexpr int kN = 64;
  std::vector<Uint32> px(kN);
  for (int i = 0; i < kN; ++i) {
    const float v = 1 - std::abs((static_cast<float>(i) + 0.5f) / kN * 2 - 1);
    px[static_cast<std::size_t>(i)] = static_cast<Uint32>(std::lround(255 * v)) << 24 | 0xFFFFFFu;
  }
  tex = horizontal ? WhiteTexture(renderer_, 1, kN, px) : WhiteTexture(renderer_, kN, 1, px);
  return tex;
}

void ParticlePainter::Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba colour) {
  const SDL_Color c = Sdl(colour);
  SDL_Texture* tex = textures_.Get(texture, size, size);
  if (!tex) return;
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  textures_.SetAlpha(tex, c.a);
  const SDL_FRect dst{at.x - size / 2, at.y - size / 2, size, size};
  // Spinning costs a rotated copy of every particle on the software renderer; there they fly
  // unturned.
  if (spin_ && std::abs(rotation) > 0.01f)
    SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, rotation, nullptr, SDL_FLIP_NONE);
  else
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
}

void ParticlePainter::Ring(effects::Point at, float radius, float thickness, effects::Rgba colour) {
  const SDL_Color c = Sdl(colour);
  const int segments = std::clamp(static_cast<int>(radius / 3), 16, 64);
  const float inner = std::max(0.0f, radius - thickness / 2), outer = radius + thickness / 2;
  std::vector<SDL_Vertex> v;
  v.reserve(static_cast<std::size_t>(segments) * 6);
  SDL_Color faded = c;
  faded.a = 0;
  auto point = [&](float r, float a, SDL_Color col) {
    return SDL_Vertex{{at.x + r * std::cos(a), at.y + r * std::sin(a)}, col, {0, 0}};
  };
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / segments, a1 = 2 * kPi * static_cast<float>(i + 1) / segments;
    // Soft inner edge, solid outer edge.
    const SDL_Vertex p0 = point(inner, a0, faded), p1 = point(outer, a0, c), p2 = point(outer, a1, c),
                     p3 = point(inner, a1, faded);
    v.insert(v.end(), {p0, p1, p2, p0, p2, p3});
  }
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
}

void ParticlePainter::Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba colour) {
  const SDL_Color c = Sdl(colour);
  if (pictures_ && c.a > 0) {
    if (SDL_Texture* tex = BeamTexture(horizontal)) {
      SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(tex, c.a);
      const float h = thickness / 2;
      const SDL_FRect dst = horizontal ? SDL_FRect{at.x - halfLength, at.y - h, 2 * halfLength, thickness}
                                       : SDL_FRect{at.x - h, at.y - halfLength, thickness, 2 * halfLength};
      SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
      return;
    }
  }
  SDL_Color edge = c;
  edge.a = 0;
  const float h = thickness / 2;
  // Three bands: transparent edge, bright core, transparent edge.
  auto vert = [&](float along, float across, SDL_Color col) {
    return horizontal ? SDL_Vertex{{at.x + along, at.y + across}, col, {0, 0}}
                      : SDL_Vertex{{at.x + across, at.y + along}, col, {0, 0}};
  };
  const SDL_Vertex a0 = vert(-halfLength, -h, edge), a1 = vert(halfLength, -h, edge);
  const SDL_Vertex b0 = vert(-halfLength, 0, c), b1 = vert(halfLength, 0, c);
  const SDL_Vertex c0 = vert(-halfLength, h, edge), c1 = vert(halfLength, h, edge);
  const SDL_Vertex v[] = {a0, a1, b1, a0, b1, b0, b0, b1, c1, b0, c1, c0};
  SDL_RenderGeometry(renderer_, nullptr, v, 12, nullptr, 0);
}

namespace {
// Takes note of the sprites an effect tells, drawing nothing.
class SpriteSizes final : public effects::ParticleCanvas {
 public:
  std::vector<std::pair<std::string, float>> seen;
  void Sprite(std::string_view texture, effects::Point, float size, float, effects::Rgba) override {
    for (const auto& [name, px] : seen)
      if (name == texture) return;
    seen.emplace_back(std::string(texture), size);
  }
  void Ring(effects::Point, float, float, effects::Rgba) override {}
  void Beam(effects::Point, bool, float, float, effects::Rgba) override {}
};
}  // namespace

void ParticlePainter::Prepare(const ParticleShot& shot) {
  // The effect over its first moments, when every kind of its particles has shown: each
  // picture at its first size. Later sizes are taken from that one by the cache.
  SpriteSizes sizes;
  const float length = EffectLength(shot.effect) > 0 ? EffectLength(shot.effect) : 1.0f;
  ParticleShot at = shot;
  for (int i = 0; i < 8; ++i) {
    at.time = length * static_cast<float>(i) / 8;
    effects::DrawEffect(at, sizes);
  }
  for (const auto& [name, px] : sizes.seen) textures_.Prepare(name, px, px);
}

void ParticlePainter::Draw(const ParticleShot& shot) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  pieces_ = effects::DrawEffect(shot, *this);
}

}  // namespace jollop::frontend
