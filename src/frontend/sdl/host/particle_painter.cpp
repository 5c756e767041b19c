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

std::vector<SDL_Vertex>& ParticlePainter::BatchFor(SDL_Texture* texture) {
  for (std::size_t i = 0; i < used_; ++i)
    if (batches_[i].texture == texture) return batches_[i].vertices;
  if (used_ == batches_.size()) batches_.emplace_back();
  Batch& b = batches_[used_++];
  b.texture = texture;
  b.vertices.clear();
  return b.vertices;
}

void ParticlePainter::Quad(std::vector<SDL_Vertex>& out, const SDL_Vertex (&c)[4]) {
  out.insert(out.end(), {c[0], c[1], c[2], c[0], c[2], c[3]});
}

void ParticlePainter::Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba colour) {
  const SDL_Color c = Sdl(colour);
  const TextureCache::Picture pic = textures_.Find(texture, size, size);
  SDL_Texture* tex = pic.texture;
  if (!tex || c.a == 0) return;
  // Where the picture lies in its texture (an atlas page holds many).
  int tw = 1, th = 1;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  const float u0 = static_cast<float>(pic.rect.x) / static_cast<float>(tw), u1 = static_cast<float>(pic.rect.x + pic.rect.w) / static_cast<float>(tw);
  const float v0 = static_cast<float>(pic.rect.y) / static_cast<float>(th), v1 = static_cast<float>(pic.rect.y + pic.rect.h) / static_cast<float>(th);
  const float h = size / 2;
  SDL_Vertex v[4] = {{{-h, -h}, c, {u0, v0}}, {{h, -h}, c, {u1, v0}}, {{h, h}, c, {u1, v1}}, {{-h, h}, c, {u0, v1}}};
  // Spinning costs a rotated copy of every particle on the software renderer; there they fly
  // unturned, and an unturned quad is copied as a rectangle.
  const bool turned = spin_ && std::abs(rotation) > 0.01f;
  const SDL_Rect& ink = pic.ink;
  if (!spin_ && ink.w > 0 && ink.h > 0 && (ink.w < pic.rect.w || ink.h < pic.rect.h)) {
    // The software renderer blends every pixel of a copy, the transparent ones too: only the
    // part of the picture with ink in it is copied, to the same place.
    const float rw = static_cast<float>(pic.rect.w), rh = static_cast<float>(pic.rect.h);
    const float ix0 = static_cast<float>(ink.x - pic.rect.x) / rw, ix1 = static_cast<float>(ink.x + ink.w - pic.rect.x) / rw;
    const float iy0 = static_cast<float>(ink.y - pic.rect.y) / rh, iy1 = static_cast<float>(ink.y + ink.h - pic.rect.y) / rh;
    const float x0 = -h + size * ix0, x1 = -h + size * ix1, y0 = -h + size * iy0, y1 = -h + size * iy1;
    const float a0 = static_cast<float>(ink.x) / static_cast<float>(tw), a1 = static_cast<float>(ink.x + ink.w) / static_cast<float>(tw);
    const float b0 = static_cast<float>(ink.y) / static_cast<float>(th), b1 = static_cast<float>(ink.y + ink.h) / static_cast<float>(th);
    v[0] = {{x0, y0}, c, {a0, b0}};
    v[1] = {{x1, y0}, c, {a1, b0}};
    v[2] = {{x1, y1}, c, {a1, b1}};
    v[3] = {{x0, y1}, c, {a0, b1}};
  }
  const float rad = rotation * kPi / 180, cs = turned ? std::cos(rad) : 1, sn = turned ? std::sin(rad) : 0;
  for (SDL_Vertex& p : v) {
    const float x = p.position.x, y = p.position.y;
    p.position = {at.x + x * cs - y * sn, at.y + x * sn + y * cs};
  }
  Quad(BatchFor(tex), v);
}

void ParticlePainter::Ring(effects::Point at, float radius, float thickness, effects::Rgba colour) {
  const SDL_Color c = Sdl(colour);
  const int segments = std::clamp(static_cast<int>(radius / 3), 16, 64);
  const float inner = std::max(0.0f, radius - thickness / 2), outer = radius + thickness / 2;
  std::vector<SDL_Vertex>& v = BatchFor(nullptr);
  SDL_Color faded = c;
  faded.a = 0;
  auto point = [&](float r, float a, SDL_Color col) {
    return SDL_Vertex{{at.x + r * std::cos(a), at.y + r * std::sin(a)}, col, {0, 0}};
  };
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / segments, a1 = 2 * kPi * static_cast<float>(i + 1) / segments;
    // Soft inner edge, solid outer edge.
    Quad(v, {point(inner, a0, faded), point(outer, a0, c), point(outer, a1, c), point(inner, a1, faded)});
  }
}

void ParticlePainter::Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba colour) {
  const SDL_Color c = Sdl(colour);
  const float h = thickness / 2;
  if (pictures_ && c.a > 0) {
    if (SDL_Texture* tex = BeamTexture(horizontal)) {
      const SDL_FRect r = horizontal ? SDL_FRect{at.x - halfLength, at.y - h, 2 * halfLength, thickness}
                                     : SDL_FRect{at.x - h, at.y - halfLength, thickness, 2 * halfLength};
      Quad(BatchFor(tex), {{{r.x, r.y}, c, {0, 0}}, {{r.x + r.w, r.y}, c, {1, 0}}, {{r.x + r.w, r.y + r.h}, c, {1, 1}},
                           {{r.x, r.y + r.h}, c, {0, 1}}});
      return;
    }
  }
  SDL_Color edge = c;
  edge.a = 0;
  // Three bands: transparent edge, bright core, transparent edge.
  auto vert = [&](float along, float across, SDL_Color col) {
    return horizontal ? SDL_Vertex{{at.x + along, at.y + across}, col, {0, 0}}
                      : SDL_Vertex{{at.x + across, at.y + along}, col, {0, 0}};
  };
  const SDL_Vertex a0 = vert(-halfLength, -h, edge), a1 = vert(halfLength, -h, edge);
  const SDL_Vertex b0 = vert(-halfLength, 0, c), b1 = vert(halfLength, 0, c);
  const SDL_Vertex c0 = vert(-halfLength, h, edge), c1 = vert(halfLength, h, edge);
  std::vector<SDL_Vertex>& v = BatchFor(nullptr);
  v.insert(v.end(), {a0, a1, b1, a0, b1, b0, b0, b1, c1, b0, c1, c0});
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

void ParticlePainter::Draw(const ParticleShot& shot) { pieces_ = effects::DrawEffect(shot, *this); }

int ParticlePainter::Flush() {
  int draws = 0;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (std::size_t i = 0; i < used_; ++i) {
    Batch& b = batches_[i];
    if (b.vertices.empty()) continue;
    if (b.texture) {
      // The tint is in each vertex's colour; the texture's own modulation stays neutral.
      SDL_SetTextureColorMod(b.texture, 255, 255, 255);
      SDL_SetTextureAlphaMod(b.texture, 255);
      SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(renderer_, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()), nullptr, 0);
    ++draws;
    b.vertices.clear();
  }
  used_ = 0;
  return draws;
}

}  // namespace jollop::frontend
