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

// A channel in 32 steps, and the step's value back: tints that differ by less than a step
// share their made picture.
int Level(Uint8 v) { return (v * 31 + 127) / 255; }
Uint8 FromLevel(int level) { return static_cast<Uint8>((level * 255 + 15) / 31); }

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001B3ULL + (h >> 29); }

std::uint64_t NameHash(std::string_view name) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  return h;
}

// The four levels of a colour as one number.
std::uint64_t Levels(const int (&q)[4]) {
  return static_cast<std::uint64_t>(q[0] << 15 | q[1] << 10 | q[2] << 5 | q[3]);
}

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
  Forget(0);
}

void ParticlePainter::BeginFrame() {
  ++frame_;
  if (frame_ % 30 == 0 || madePixels_ > kMadePixels) Forget(kMadePixels);
}

void ParticlePainter::Forget(std::size_t keepPixels) {
  auto drop = [this](std::unordered_map<std::uint64_t, Made>::iterator it) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    madePixels_ -= static_cast<std::size_t>(it->second.ink.w) * static_cast<std::size_t>(it->second.ink.h);
    return made_.erase(it);
  };
  for (auto it = made_.begin(); it != made_.end();)
    it = keepPixels == 0 || it->second.lastUsed + kForgetAfter < frame_ ? drop(it) : std::next(it);
  if (madePixels_ <= keepPixels) return;
  // Still too many: the least recently used go, down to three quarters of the budget.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> byUse;
  for (const auto& [key, m] : made_) byUse.emplace_back(m.lastUsed, key);
  std::sort(byUse.begin(), byUse.end());
  for (const auto& [used, key] : byUse) {
    if (madePixels_ <= keepPixels / 4 * 3 || used == frame_) break;
    drop(made_.find(key));
  }
}

const art::Image& ParticlePainter::Plain(const std::string& name, int px, bool frameWaits) {
  std::vector<art::Image>& sizes = plain_[name];
  if (sizes.size() <= static_cast<std::size_t>(px)) sizes.resize(static_cast<std::size_t>(px) + 1);
  art::Image& image = sizes[static_cast<std::size_t>(px)];
  if (image.Empty()) {
    image = textures_.DrawImage(name, px, px, frameWaits);
    if (image.width != px || image.height != px) image = PlaceholderImage(px, px);
  }
  return image;
}

ParticlePainter::Made ParticlePainter::Upload(std::vector<Uint32>& argb, int w, int h) {
  Made m;
  m.lastUsed = frame_;
  if (w <= 0 || h <= 0) return m;
  m.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!m.texture) return m;
  SDL_UpdateTexture(m.texture, nullptr, argb.data(), w * 4);
  SDL_SetTextureBlendMode(m.texture, SDL_BLENDMODE_BLEND);
  m.ink = {0, 0, w, h};
  madePixels_ += static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  return m;
}

const ParticlePainter::Made& ParticlePainter::Tinted(std::string_view name, int px, effects::Rgba colour) {
  static const Made kNothing{};
  const int q[4] = {Level(colour.r), Level(colour.g), Level(colour.b), Level(colour.a)};
  if (q[3] == 0) return kNothing;
  const std::uint64_t key = Mix(Mix(NameHash(name), static_cast<std::uint64_t>(px)), Levels(q));
  if (auto it = made_.find(key); it != made_.end()) {
    it->second.lastUsed = frame_;
    return it->second;
  }
  const art::Image& plain = Plain(std::string(name), px, true);
  const unsigned t[4] = {FromLevel(q[0]), FromLevel(q[1]), FromLevel(q[2]), FromLevel(q[3])};
  auto alphaAt = [&](int x, int y) { return (plain.At(x, y)[3] * t[3] + 127) / 255; };
  // The tinted picture's ink: the rows and columns holding any pixel left visible.
  int x0 = px, y0 = px, x1 = -1, y1 = -1;
  for (int y = 0; y < px; ++y)
    for (int x = 0; x < px; ++x)
      if (alphaAt(x, y) != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  std::vector<Uint32> argb;
  if (x1 >= x0) {
    argb.reserve(static_cast<std::size_t>(x1 - x0 + 1) * static_cast<std::size_t>(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const std::uint8_t* p = plain.At(x, y);
        const unsigned a = alphaAt(x, y), r = (p[0] * t[0] + 127) / 255, g = (p[1] * t[1] + 127) / 255,
                       b = (p[2] * t[2] + 127) / 255;
        argb.push_back(a << 24 | r << 16 | g << 8 | b);
      }
  }
  Made m = Upload(argb, x1 - x0 + 1, y1 - y0 + 1);
  m.ink.x = x0;
  m.ink.y = y0;
  return made_[key] = m;
}

const ParticlePainter::Made& ParticlePainter::RingPicture(int box, float inner, float outer, effects::Rgba colour) {
  static const Made kNothing{};
  const int q[4] = {Level(colour.r), Level(colour.g), Level(colour.b), Level(colour.a)};
  if (q[3] == 0 || box <= 0) return kNothing;
  const std::uint64_t key = Mix(Mix(Mix(0x52696E67u, static_cast<std::uint64_t>(box)),
                                    static_cast<std::uint64_t>(std::lround(inner * 2)) << 20 |
                                        static_cast<std::uint64_t>(std::lround(outer * 2))),
                                Levels(q));
  if (auto it = made_.find(key); it != made_.end()) {
    it->second.lastUsed = frame_;
    return it->second;
  }
  Made m;
  m.lastUsed = frame_;
  m.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, box, box);
  if (!m.texture) return kNothing;
  SDL_SetTextureBlendMode(m.texture, SDL_BLENDMODE_BLEND);
  m.ink = {0, 0, box, box};
  madePixels_ += static_cast<std::size_t>(box) * static_cast<std::size_t>(box);
  // Fading in from the inner edge to full at the outer one, the outer edge smoothed over a
  // pixel; the centre is the box's middle. Only the tiles the ring crosses are drawn and
  // copied, and in them only the pixels between its edges are worked out.
  const Uint32 rgb = static_cast<Uint32>(FromLevel(q[0])) << 16 | static_cast<Uint32>(FromLevel(q[1])) << 8 | FromLevel(q[2]);
  const float alpha = FromLevel(q[3]), c = static_cast<float>(box) / 2, width = outer - inner, reach = outer + 1;
  std::vector<Uint32> tile(static_cast<std::size_t>(kRingTile) * kRingTile);
  for (int ty = 0; ty < box; ty += kRingTile)
    for (int tx = 0; tx < box; tx += kRingTile) {
      const int tw = std::min(kRingTile, box - tx), th = std::min(kRingTile, box - ty);
      // The tile's nearest and farthest points from the centre.
      const float nx = std::max({static_cast<float>(tx) - c, 0.0f, c - static_cast<float>(tx + tw)});
      const float ny = std::max({static_cast<float>(ty) - c, 0.0f, c - static_cast<float>(ty + th)});
      const float fx = std::max(std::abs(static_cast<float>(tx) - c), std::abs(static_cast<float>(tx + tw) - c));
      const float fy = std::max(std::abs(static_cast<float>(ty) - c), std::abs(static_cast<float>(ty + th) - c));
      if (nx * nx + ny * ny >= reach * reach || fx * fx + fy * fy <= inner * inner) continue;
      std::fill(tile.begin(), tile.end(), 0u);
      bool ink = false;
      for (int y = 0; y < th; ++y) {
        const float dy = static_cast<float>(ty + y) + 0.5f - c;
        if (dy * dy >= reach * reach) continue;
        const float out = std::sqrt(reach * reach - dy * dy), in = dy * dy < inner * inner ? std::sqrt(inner * inner - dy * dy) : 0;
        // The two runs of the row between the edges (one when the row passes inside none).
        const float runs[2][2] = {{c - out, c - in}, {c + in, c + out}};
        for (const auto& run : runs) {
          const int from = std::max(tx, static_cast<int>(std::floor(run[0]))), to = std::min(tx + tw, static_cast<int>(std::ceil(run[1])));
          for (int x = from; x < to; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - c, d = std::sqrt(dx * dx + dy * dy);
            if (d <= inner) continue;
            const float ramp = width > 0.01f ? std::min(1.0f, (d - inner) / width) : 1.0f;
            const Uint32 a = static_cast<Uint32>(std::lround(alpha * ramp * std::clamp(outer + 0.5f - d, 0.0f, 1.0f)));
            if (a == 0) continue;
            tile[static_cast<std::size_t>(y) * kRingTile + static_cast<std::size_t>(x - tx)] = a << 24 | rgb;
            ink = true;
          }
        }
      }
      if (!ink) continue;
      const SDL_Rect part{tx, ty, tw, th};
      SDL_UpdateTexture(m.texture, &part, tile.data(), kRingTile * 4);
      m.parts.push_back(part);
    }
  return made_[key] = std::move(m);
}

const ParticlePainter::Made& ParticlePainter::BeamPicture(bool horizontal, int across, effects::Rgba colour) {
  static const Made kNothing{};
  const int q[4] = {Level(colour.r), Level(colour.g), Level(colour.b), Level(colour.a)};
  if (q[3] == 0 || across <= 0) return kNothing;
  const std::uint64_t key = Mix(Mix(0x4265616Du + (horizontal ? 1u : 0u), static_cast<std::uint64_t>(across)), Levels(q));
  if (auto it = made_.find(key); it != made_.end()) {
    it->second.lastUsed = frame_;
    return it->second;
  }
  // Transparent edge, bright core, transparent edge, across the beam; the same all along.
  const Uint32 rgb = static_cast<Uint32>(FromLevel(q[0])) << 16 | static_cast<Uint32>(FromLevel(q[1])) << 8 | FromLevel(q[2]);
  const float alpha = FromLevel(q[3]);
  const int w = horizontal ? kBeamTile : across, h = horizontal ? across : kBeamTile;
  std::vector<Uint32> argb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = horizontal ? y : x;
      const float v = 1 - std::abs((static_cast<float>(i) + 0.5f) / static_cast<float>(across) * 2 - 1);
      argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          static_cast<Uint32>(std::lround(alpha * v)) << 24 | rgb;
    }
  return made_[key] = Upload(argb, w, h);
}

ParticlePainter::Batch& ParticlePainter::BatchOf(const void* key, SDL_Texture* texture) {
  for (std::size_t i = 0; i < used_; ++i)
    if (batches_[i].key == key) return batches_[i];
  if (used_ == batches_.size()) batches_.emplace_back();
  Batch& b = batches_[used_++];
  b.key = key;
  b.texture = texture;
  b.vertices.clear();
  b.copies.clear();
  return b;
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


void ParticlePainter::Quad(std::vector<SDL_Vertex>& out, const SDL_Vertex (&c)[4]) {
  out.insert(out.end(), {c[0], c[1], c[2], c[0], c[2], c[3]});
}

void ParticlePainter::Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba colour) {
  const SDL_Color c = Sdl(colour);
  if (pictures_ && size < static_cast<float>(kExact) + 0.5f) {
    // Software: a copy of the picture made at its whole-pixel size with the tint in it.
    // Larger ones (a flash) are few and would need a picture a frame: they are stretched.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 1, kExact);
    const Made& m = Tinted(texture, px, colour);
    if (!m.texture) return;
    const int x = static_cast<int>(std::lround(at.x - static_cast<float>(px) / 2));
    const int y = static_cast<int>(std::lround(at.y - static_cast<float>(px) / 2));
    // One batch a picture, whatever its size and tint, as the triangles have.
    Batch& b = BatchOf(&plain_.find(std::string(texture))->second, nullptr);
    b.copies.push_back({m.texture, {0, 0, m.ink.w, m.ink.h}, {x + m.ink.x, y + m.ink.y, m.ink.w, m.ink.h}});
    return;
  }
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
  if (pictures_ && outer < kLargestRing) {
    // Software: the ring's picture (edges to half a pixel), the parts it has ink in copied.
    const float in = std::round(inner * 2) / 2, out = std::max(in + 0.5f, std::round(outer * 2) / 2);
    const int half = static_cast<int>(std::ceil(out)) + 1, box = 2 * half;
    const Made& m = RingPicture(box, in, out, colour);
    if (!m.texture) return;
    const int x = static_cast<int>(std::lround(at.x)) - half, y = static_cast<int>(std::lround(at.y)) - half;
    std::vector<Copy>& copies = BatchOf(nullptr, nullptr).copies;
    for (const SDL_Rect& part : m.parts) copies.push_back({m.texture, part, {x + part.x, y + part.y, part.w, part.h}});
    return;
  }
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
  if (pictures_ && c.a > 0 && thickness < 2048) {
    // Software: a piece of the beam with its tint in it, copied along it at its own size.
    const int across = std::max(1, static_cast<int>(std::lround(thickness)));
    const Made& m = BeamPicture(horizontal, across, colour);
    if (!m.texture) return;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const float centre = horizontal ? at.x : at.y;
    // Along the beam, within the screen.
    const int from = std::max(0, static_cast<int>(std::lround(centre - halfLength)));
    const int to = std::min(horizontal ? outW : outH, static_cast<int>(std::lround(centre + halfLength)));
    const int side = static_cast<int>(std::lround((horizontal ? at.y : at.x) - static_cast<float>(across) / 2));
    Batch& b = BatchOf(beams_ + (horizontal ? 0 : 1), nullptr);
    for (int p = from; p < to; p += kBeamTile) {
      const int n = std::min(kBeamTile, to - p);
      if (horizontal)
        b.copies.push_back({m.texture, {0, 0, n, across}, {p, side, n, across}});
      else
        b.copies.push_back({m.texture, {0, 0, across, n}, {side, p, across, n}});
    }
    return;
  }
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
  std::vector<std::pair<std::string, float>> seen;  // first size of each picture
  std::vector<float> largest;                        // and its largest
  void Sprite(std::string_view texture, effects::Point, float size, float, effects::Rgba) override {
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i].first == texture) {
        largest[i] = std::max(largest[i], size);
        return;
      }
    seen.emplace_back(std::string(texture), size);
    largest.push_back(size);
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
  if (!pictures_) {
    for (const auto& [name, px] : sizes.seen) textures_.Prepare(name, px, px);
    return;
  }
  // Software: every whole-pixel size up to a little over the largest seen, as particles
  // shrink through them all; pictures that grow past the made sizes (a flash) are stretched
  // from the cache's picture, which is drawn now as well.
  for (std::size_t i = 0; i < sizes.seen.size(); ++i) {
    const std::string& name = sizes.seen[i].first;
    const int top = std::min(kExact, static_cast<int>(std::ceil(sizes.largest[i] * 1.1f)) + 1);
    for (int px = 1; px <= top; ++px) Plain(name, px, false);
    // Each size bucket the picture passes through above the made sizes.
    for (int bucket = SizeBucket(kExact + 1); bucket <= SizeBucket(sizes.largest[i] * 1.1f);) {
      textures_.Prepare(name, static_cast<float>(bucket), static_cast<float>(bucket));
      bucket = SizeBucket(static_cast<float>(bucket) + 1);
    }
  }
}

namespace {
// Takes in the box of every piece an effect tells, drawing nothing.
class PieceReach final : public effects::ParticleCanvas {
 public:
  PieceReach(bool spin, int screenWidth, int screenHeight) : spin_(spin), w_(screenWidth), h_(screenHeight) {}
  void Sprite(std::string_view, effects::Point at, float size, float rotation, effects::Rgba colour) override {
    if (colour.a == 0) return;
    // Drawn at its whole-pixel size, or stretched; turned only where particles spin.
    const float half = (spin_ && std::abs(rotation) > 0.01f ? size * 0.7072f : size / 2) + 1;
    Take(at.x - half, at.y - half, at.x + half, at.y + half);
  }
  void Ring(effects::Point at, float radius, float thickness, effects::Rgba colour) override {
    if (colour.a == 0) return;
    // Its picture's box reaches a pixel and a rounding past the outer edge.
    const float reach = radius + thickness / 2 + 2;
    Take(at.x - reach, at.y - reach, at.x + reach, at.y + reach);
  }
  void Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba colour) override {
    if (colour.a == 0) return;
    const float across = thickness / 2 + 1, along = halfLength + 1;
    if (horizontal)
      Take(at.x - along, at.y - across, at.x + along, at.y + across);
    else
      Take(at.x - across, at.y - along, at.x + across, at.y + along);
  }
  SDL_Rect Rect() const {
    if (!any_) return {0, 0, 0, 0};
    // A pixel on every side for rounding to whole pixels; nothing lands off the screen.
    const int x0 = std::max(0, static_cast<int>(std::floor(x0_)) - 1), y0 = std::max(0, static_cast<int>(std::floor(y0_)) - 1);
    const int x1 = std::min(w_, static_cast<int>(std::ceil(x1_)) + 1), y1 = std::min(h_, static_cast<int>(std::ceil(y1_)) + 1);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
  }

 private:
  void Take(float x0, float y0, float x1, float y1) {
    x0_ = any_ ? std::min(x0_, x0) : x0;
    y0_ = any_ ? std::min(y0_, y0) : y0;
    x1_ = any_ ? std::max(x1_, x1) : x1;
    y1_ = any_ ? std::max(y1_, y1) : y1;
    any_ = true;
  }
  bool spin_;
  int w_, h_;
  bool any_ = false;
  float x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};
}  // namespace

SDL_Rect ParticlePainter::Reach(const ParticleShot& shot) const {
  int outW = shot.screenWidth, outH = shot.screenHeight;
  if (outW <= 0 || outH <= 0) SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  PieceReach reach(spin_, outW, outH);
  effects::DrawEffect(shot, reach);
  return reach.Rect();
}

void ParticlePainter::Draw(const ParticleShot& shot) { pieces_ = effects::DrawEffect(shot, *this); }

int ParticlePainter::Flush() {
  int draws = 0;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (std::size_t i = 0; i < used_; ++i) {
    Batch& b = batches_[i];
    if (b.vertices.empty() && b.copies.empty()) continue;
    if (b.texture) {
      // The tint is in each vertex's colour; the texture's own modulation stays neutral.
      SDL_SetTextureColorMod(b.texture, 255, 255, 255);
      SDL_SetTextureAlphaMod(b.texture, 255);
      SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
    }
    if (!b.vertices.empty())
      SDL_RenderGeometry(renderer_, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()), nullptr, 0);
    // Made pictures: plain copies at their own size, their tint in their pixels.
    for (const Copy& c : b.copies) SDL_RenderCopy(renderer_, c.texture, &c.src, &c.dst);
    ++draws;
    b.vertices.clear();
    b.copies.clear();
  }
  used_ = 0;
  return draws;
}

}  // namespace jollop::frontend
