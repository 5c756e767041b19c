#include "frontend/sdl/host/particle_painter.h"

#include <algorithm>
#include <cmath>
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

void ParticlePainter::Draw(const ParticleShot& shot) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  pieces_ = effects::DrawEffect(shot, *this);
}

}  // namespace jollop::frontend
