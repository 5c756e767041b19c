#include "frontend/sdl/host/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/render/text_fit.h"
#include "frontend/effects/sprite_motion.h"

namespace jollop::frontend {
namespace {

using effects::MotionFor;
using effects::SpriteMotion;

Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}
std::uint64_t Bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
std::uint64_t Text(const std::string& s) { return s.empty() ? 0 : std::hash<std::string>{}(s); }

// What an item puts on screen, as one number: two items with the same hash draw the same
// pixels. A sprite's animation state counts through the motion it gives (an idle animator's
// running clock changes nothing); a particle effect's time always counts.
std::uint64_t HashOf(const engine::DrawItem& d) {
  std::uint64_t h = Mix(static_cast<std::uint64_t>(d.kind) + 1, Text(d.texture));
  for (float f : {d.center.x, d.center.y, d.size.x, d.size.y, d.rotation, d.color.r, d.color.g, d.color.b, d.color.a})
    h = Mix(h, Bits(f));
  h = Mix(h, (d.flipX ? 1u : 0u) | (d.bestFit ? 2u : 0u) | (d.fill ? 4u : 0u) | (d.clipped ? 8u : 0u) |
                 (static_cast<std::uint64_t>(d.alignment) << 8));
  if (d.kind == engine::DrawItem::Kind::Text) {
    h = Mix(Mix(Mix(h, Text(d.text)), Bits(d.fontSize)), Bits(d.minFontSize));
  } else if (d.kind == engine::DrawItem::Kind::Particles) {
    h = Mix(h, Bits(d.stateTime));
  } else if (!d.state.empty()) {
    const SpriteMotion m = MotionFor(d.state, d.stateTime, {d.size.x, d.size.y});
    for (float f : {m.scale.x, m.scale.y, m.offset.x, m.offset.y, m.rotation, m.brightness}) h = Mix(h, Bits(f));
  }
  if (d.fill) h = Mix(h, Bits(d.fillAmount));
  if (d.clipped)
    for (float f : {d.clipRect.x, d.clipRect.y, d.clipRect.width, d.clipRect.height}) h = Mix(h, Bits(f));
  return h;
}

bool IsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, ImageSource source, FontFiles fonts)
    : renderer_(renderer), textures_(renderer, std::move(source)), text_(renderer, std::move(fonts)),
      particles_(renderer, textures_) {
  software_ = IsSoftware(renderer);
  // One copy of the still layer replaces a screen's worth of blended pictures: fewer pixels
  // for the software renderer and for a GPU's fill rate alike.
  cacheLayers_ = true;
  if (!software_) {
    // Texts join the runs of quads like pictures, from atlas pages of their own.
    text_.UseAtlas([this](SDL_Texture* texture, const SDL_Rect& src, SDL_FRect dst, SDL_Color tint) {
      Quad(texture, SDL_BLENDMODE_BLEND, dst, &src, 0, false, tint);
    });
  }
  // A window's frames must not wait for pictures; an offscreen one draws them in place.
  if (SDL_RenderGetWindow(renderer)) textures_.SetBackgroundDrawing(true);
}

SdlRenderer::~SdlRenderer() {
  if (layer_) SDL_DestroyTexture(layer_);
  if (base_) SDL_DestroyTexture(base_);
  if (shade_) SDL_DestroyTexture(shade_);
}

void SdlRenderer::SetLayerCaching(bool on) {
  cacheLayers_ = on;
  if (!on && layer_) {
    SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    ForgetLayer();
  }
  if (!on && base_) {
    SDL_DestroyTexture(base_);
    base_ = nullptr;
    ForgetBase();
  }
}

void SdlRenderer::ForgetLayer() {
  layerHashes_.clear();
  layerRects_.clear();
}

void SdlRenderer::ForgetBase() {
  baseHashes_.clear();
  baseIn_.clear();
  baseRects_.clear();
}

void SdlRenderer::Quad(SDL_Texture* texture, SDL_BlendMode blend, SDL_FRect dst, const SDL_Rect* src, double angle,
                       bool flipX, SDL_Color color) {
  if (texture != quadTexture_ || blend != quadBlend_) {
    FlushQuads();
    quadTexture_ = texture;
    quadBlend_ = blend;
  }
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (texture && src) {
    int tw = 1, th = 1;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    u0 = static_cast<float>(src->x) / static_cast<float>(tw);
    v0 = static_cast<float>(src->y) / static_cast<float>(th);
    u1 = static_cast<float>(src->x + src->w) / static_cast<float>(tw);
    v1 = static_cast<float>(src->y + src->h) / static_cast<float>(th);
  }
  if (flipX) std::swap(u0, u1);
  // Turned about the rectangle's centre (SDL's angle is clockwise on screen).
  const float rad = static_cast<float>(angle) * 3.14159265f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2, hw = dst.w / 2, hh = dst.h / 2;
  const float corners[4][4] = {{-hw, -hh, u0, v0}, {hw, -hh, u1, v0}, {hw, hh, u1, v1}, {-hw, hh, u0, v1}};
  const int first = static_cast<int>(quadVertices_.size());
  for (const auto& c : corners)
    quadVertices_.push_back({{cx + c[0] * cs - c[1] * sn, cy + c[0] * sn + c[1] * cs}, color, {c[2], c[3]}});
  for (int i : {0, 1, 2, 0, 2, 3}) quadIndices_.push_back(first + i);
}

void SdlRenderer::FlushQuads() {
  if (quadIndices_.empty()) return;
  if (quadTexture_) {
    // The tint rides in the vertices; the texture's own modulation stays neutral.
    SDL_SetTextureColorMod(quadTexture_, 255, 255, 255);
    SDL_SetTextureAlphaMod(quadTexture_, 255);
    SDL_SetTextureBlendMode(quadTexture_, quadBlend_);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, quadBlend_);
  }
  SDL_RenderGeometry(renderer_, quadTexture_, quadVertices_.data(), static_cast<int>(quadVertices_.size()),
                     quadIndices_.data(), static_cast<int>(quadIndices_.size()));
  ++stats_.pictureDraws;
  quadVertices_.clear();
  quadIndices_.clear();
}

void SdlRenderer::FlushAll() {
  FlushQuads();
  stats_.particleDraws += particles_.Flush();
}

void SdlRenderer::DrawPlainRect(SDL_FRect dst, double angle, engine::Color color) {
  if (!software_) {
    Quad(nullptr, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, dst, nullptr, angle, false,
         {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)});
    return;
  }
  const SDL_Rect whole{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
                       static_cast<int>(std::lround(dst.w)), static_cast<int>(std::lround(dst.h))};
  if (software_ && color.a < 1 && std::abs(angle) < 0.01 && whole.w * whole.h >= kShadeArea) {
    // A large translucent rectangle (a popup's dimmer) on the software renderer: a copy of a
    // plain picture without an alpha channel, blended by one alpha for the whole copy, which
    // SDL blends several times faster than a blended fill.
    const Uint32 rgb = static_cast<Uint32>(Byte(color.r)) << 16 | static_cast<Uint32>(Byte(color.g)) << 8 | Byte(color.b);
    if (!shade_ || shadeW_ != whole.w || shadeH_ != whole.h || shadeRgb_ != rgb) {
      if (shade_) SDL_DestroyTexture(shade_);
      shade_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, whole.w, whole.h);
      if (shade_) {
        std::vector<Uint32> pixels(static_cast<std::size_t>(whole.w) * static_cast<std::size_t>(whole.h), rgb);
        SDL_UpdateTexture(shade_, nullptr, pixels.data(), whole.w * 4);
        SDL_SetTextureBlendMode(shade_, SDL_BLENDMODE_BLEND);
      }
      shadeW_ = whole.w;
      shadeH_ = whole.h;
      shadeRgb_ = rgb;
    }
    if (shade_) {
      SDL_SetTextureAlphaMod(shade_, Byte(color.a));
      SDL_RenderCopy(renderer_, shade_, nullptr, &whole);
      return;
    }
  }
  SDL_SetRenderDrawBlendMode(renderer_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (std::abs(angle) < 0.01) {
    SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    SDL_RenderFillRectF(renderer_, &dst);
    return;
  }
  // Turned about the rectangle's centre (SDL's angle is clockwise on screen).
  const float rad = static_cast<float>(angle) * 3.14159265f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
  const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
  SDL_Vertex v[4];
  const float corners[4][2] = {{-dst.w / 2, -dst.h / 2}, {dst.w / 2, -dst.h / 2}, {dst.w / 2, dst.h / 2}, {-dst.w / 2, dst.h / 2}};
  for (int i = 0; i < 4; ++i)
    v[i] = {{cx + corners[i][0] * cs - corners[i][1] * sn, cy + corners[i][0] * sn + corners[i][1] * cs}, c, {0, 0}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, nullptr, v, 4, indices, 6);
}

bool SdlRenderer::DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size, SDL_Rect* inked,
                              bool* atOwnSize) {
  const SpriteMotion m = MotionFor(item.state, item.stateTime, {size.x, size.y});
  const float w = size.x * m.scale.x, h = size.y * m.scale.y;
  if (w < 0.5f || h < 0.5f || item.color.a <= 0) return false;
  if (item.texture.empty()) {
    // A plain coloured rectangle: filled directly, which also clips exactly.
    const float amount = item.fill ? std::clamp(item.fillAmount, 0.0f, 1.0f) : 1.0f;
    const float cx = center.x + m.offset.x, cy = center.y - m.offset.y;
    engine::Color c = item.color;
    c.r *= m.brightness;
    c.g *= m.brightness;
    c.b *= m.brightness;
    if (amount > 0) DrawPlainRect({cx - w / 2, cy - h / 2, w * amount, h}, -(item.rotation + m.rotation), c);
    return false;
  }
  // The picture is made at the item's own size; the motion only scales how it is drawn, so a
  // squash or pulse reuses the steady texture.
  const TextureCache::Picture pic = textures_.Find(item.texture, size.x, size.y);
  SDL_Texture* tex = pic.texture;
  if (!tex) return false;
  // The motion's offset is in the engine's y-up pixels.
  const float cx = center.x + m.offset.x, cy = center.y - m.offset.y;
  SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
  SDL_FPoint pivot{w / 2, h / 2};
  SDL_Rect part = pic.rect;
  const SDL_Rect* src = &part;
  if (item.fill) {
    // Filled images show their left part only, up to the fill amount.
    const float amount = std::clamp(item.fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return false;
    part.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(pic.rect.w) * amount)));
    dst.w = w * amount;
  }
  const double angle = -(item.rotation + m.rotation);
  const bool plain = std::abs(angle) < 0.01 && !item.flipX;
  {
    // Where the ink of the copied part lands: its share of the part mapped onto the
    // destination, turned about the destination's centre, with a source pixel and a screen
    // pixel to spare for sampling and rounding.
    SDL_Rect ink{};
    if (pic.ink.w <= 0 || pic.ink.h <= 0 || !SDL_IntersectRect(&pic.ink, &part, &ink)) {
      *inked = {0, 0, 0, 0};
    } else {
      const float kx = dst.w / static_cast<float>(part.w), ky = dst.h / static_cast<float>(part.h);
      float ix0 = static_cast<float>(ink.x - part.x) * kx, ix1 = static_cast<float>(ink.x + ink.w - part.x) * kx;
      if (item.flipX) {
        const float a = dst.w - ix1, b = dst.w - ix0;
        ix0 = a;
        ix1 = b;
      }
      const float iy0 = static_cast<float>(ink.y - part.y) * ky, iy1 = static_cast<float>(ink.y + ink.h - part.y) * ky;
      const float px = dst.x + w / 2, py = dst.y + h / 2;  // the turning point
      const float rad = static_cast<float>(angle) * 3.14159265f / 180.0f;
      const float cs = std::cos(rad), sn = std::sin(rad);
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (float cxr : {dst.x + ix0 - px, dst.x + ix1 - px})
        for (float cyr : {dst.y + iy0 - py, dst.y + iy1 - py}) {
          const float x = px + cxr * cs - cyr * sn, y = py + cxr * sn + cyr * cs;
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      const float spare = std::max(kx, ky) + 2;
      const int l = static_cast<int>(std::floor(x0 - spare)), t = static_cast<int>(std::floor(y0 - spare));
      *inked = {l, t, static_cast<int>(std::ceil(x1 + spare)) - l, static_cast<int>(std::ceil(y1 + spare)) - t};
    }
  }
  // A picture shown at its texture's own size goes to whole pixels: the software renderer
  // then copies it row by row instead of stretching it by a fraction of a pixel.
  const int tw = pic.rect.w, th = pic.rect.h;
  const bool exact = plain && tw == static_cast<int>(std::lround(w)) && th == static_cast<int>(std::lround(h));
  *atOwnSize = exact;
  SDL_Rect whole{static_cast<int>(std::lround(dst.x + (w - static_cast<float>(tw)) / 2)),
                 static_cast<int>(std::lround(dst.y + (h - static_cast<float>(th)) / 2)), tw, th};
  if (exact) whole.w = src->w;
  if (!software_) {
    const SDL_Color tint{Byte(item.color.r * m.brightness), Byte(item.color.g * m.brightness),
                         Byte(item.color.b * m.brightness), Byte(item.color.a)};
    // A picture at its own size goes to whole pixels, sampled texel for texel.
    if (exact) dst = {static_cast<float>(whole.x), static_cast<float>(whole.y), static_cast<float>(whole.w), static_cast<float>(whole.h)};
    Quad(tex, SDL_BLENDMODE_BLEND, dst, src, angle, item.flipX, tint);
    if (m.brightness > 1.01f) {
      // Brighter than its tint allows (a hint's glow): the picture once more, added on top.
      const SDL_Color glow{tint.r, tint.g, tint.b, Byte((m.brightness - 1) * item.color.a)};
      Quad(tex, SDL_BLENDMODE_ADD, dst, src, angle, item.flipX, glow);
    }
    return true;
  }
  SDL_SetTextureColorMod(tex, Byte(item.color.r * m.brightness), Byte(item.color.g * m.brightness),
                         Byte(item.color.b * m.brightness));
  textures_.SetAlpha(tex, Byte(item.color.a));
  SDL_Rect inkSrc = part, inkDst = whole;
  if (exact && !item.fill && pic.ink.w > 0 && pic.ink.h > 0) {
    // Copied at its own size, a picture's fully transparent margin changes no pixel: only
    // the part with ink is copied, to the same place.
    inkSrc = pic.ink;
    inkDst = {whole.x + pic.ink.x - pic.rect.x, whole.y + pic.ink.y - pic.rect.y, pic.ink.w, pic.ink.h};
  }
  auto copy = [&] {
    // The plain copy is much cheaper than the rotating one on the software renderer.
    if (exact)
      SDL_RenderCopy(renderer_, tex, &inkSrc, &inkDst);
    else if (plain)
      SDL_RenderCopyF(renderer_, tex, src, &dst);
    else
      SDL_RenderCopyExF(renderer_, tex, src, &dst, angle, &pivot, item.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  };
  copy();
  if (m.brightness > 1.01f) {
    // Brighter than its tint allows (a hint's glow): the picture once more, added on top.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &mode);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
    SDL_SetTextureAlphaMod(tex, Byte((m.brightness - 1) * item.color.a));
    copy();
    SDL_SetTextureBlendMode(tex, mode);
  }
  return true;
}

void SdlRenderer::Render(const engine::DrawList& list) {
  stats_ = {};
  layerCount_ = 0;
  textures_.BeginFrame();
  particles_.BeginFrame();
  Frame f;
  SDL_GetRendererOutputSize(renderer_, &f.outW, &f.outH);
  // Items are in the host's screen pixels; the output may differ for a frame while a window
  // is being resized.
  f.sx = list.screenWidth > 0 ? static_cast<float>(f.outW) / static_cast<float>(list.screenWidth) : 1.0f;
  f.sy = list.screenHeight > 0 ? static_cast<float>(f.outH) / static_cast<float>(list.screenHeight) : 1.0f;
  measuring_ = cacheLayers_;
  if (cacheLayers_ && DrawStillLayer(list, f)) {
    DrawMarked(list, inLayer_, false, 0, f);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Byte(list.clearColor.r), Byte(list.clearColor.g), Byte(list.clearColor.b), 255);
    SDL_RenderClear(renderer_);
    DrawItems(list, 0, list.items.size(), f);
  }
  DrawToast(f.outW, f.outH);
  stats_.textCopies = text_.TakeCopies();
  text_.EndFrame();
}

void SdlRenderer::Prepare(const engine::DrawList& list) {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const float sx = list.screenWidth > 0 ? static_cast<float>(outW) / static_cast<float>(list.screenWidth) : 1.0f;
  const float sy = list.screenHeight > 0 ? static_cast<float>(outH) / static_cast<float>(list.screenHeight) : 1.0f;
  text_.Unpin();
  for (const engine::DrawItem& item : list.items) {
    const SDL_FPoint size{std::abs(item.size.x * sx), std::abs(item.size.y * sy)};
    switch (item.kind) {
      case engine::DrawItem::Kind::Sprite:
      case engine::DrawItem::Kind::Image:
        if (!item.texture.empty() && size.x >= 0.5f && size.y >= 0.5f) textures_.Prepare(item.texture, size.x, size.y);
        break;
      case engine::DrawItem::Kind::Text: {
        float px = item.fontSize * sy;
        if (item.bestFit && text_.hasFonts())
          px = bestFit_.FontSize(item.text, px, item.minFontSize * sy, {size.x, size.y});
        text_.Prepare(item.text, px, item.alignment, size.x);
        break;
      }
      case engine::DrawItem::Kind::Particles: {
        ParticleShot shot;
        shot.effect = item.texture;
        shot.center = {item.center.x * sx, static_cast<float>(outH) - item.center.y * sy};
        shot.unit = std::max(size.x, size.y);
        shot.color = item.color;
        shot.screenWidth = outW;
        shot.screenHeight = outH;
        particles_.Prepare(shot);
        break;
      }
    }
  }
}

SDL_Texture* SdlRenderer::ScreenTexture(int w, int h) {
  // The screen's own format, so copying the layer is a plain copy of rows.
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  const Uint32 format = window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* tex = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!tex) tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  return tex;
}

SDL_Rect SdlRenderer::MaskRect(const engine::DrawItem& item, const Frame& f) {
  // Whole pixels covering the mask's area, flipped to SDL's rows.
  const int x0 = static_cast<int>(std::floor(item.clipRect.x * f.sx));
  const int x1 = static_cast<int>(std::ceil((item.clipRect.x + item.clipRect.width) * f.sx));
  const int y0 = f.outH - static_cast<int>(std::ceil((item.clipRect.y + item.clipRect.height) * f.sy));
  const int y1 = f.outH - static_cast<int>(std::floor(item.clipRect.y * f.sy));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

ParticleShot SdlRenderer::Shot(const engine::DrawItem& item, const Frame& f) {
  ParticleShot shot;
  shot.effect = item.texture;
  shot.center = {item.center.x * f.sx, static_cast<float>(f.outH) - item.center.y * f.sy};
  shot.unit = std::max(std::abs(item.size.x * f.sx), std::abs(item.size.y * f.sy));
  shot.color = item.color;
  shot.time = item.stateTime;
  shot.screenWidth = f.outW;
  shot.screenHeight = f.outH;
  return shot;
}

SDL_Rect SdlRenderer::Bounds(const engine::DrawItem& item, const Frame& f) {
  constexpr SDL_Rect kNone{0, 0, 0, 0};
  const SDL_FPoint center{item.center.x * f.sx, static_cast<float>(f.outH) - item.center.y * f.sy};
  const SDL_FPoint size{std::abs(item.size.x * f.sx), std::abs(item.size.y * f.sy)};
  float cx = center.x, cy = center.y, hx = 0, hy = 0;
  switch (item.kind) {
    case engine::DrawItem::Kind::Particles: {
      // As far as its pieces fly this frame.
      SDL_Rect r = particles_.Reach(Shot(item, f));
      if (item.clipped && r.w > 0) {
        SDL_Rect clip = MaskRect(item, f);
        if (!SDL_IntersectRect(&r, &clip, &r)) return kNone;
      }
      return r;
    }
    case engine::DrawItem::Kind::Sprite:
    case engine::DrawItem::Kind::Image: {
      if (item.kind == engine::DrawItem::Kind::Sprite && item.texture.empty()) return kNone;
      const SpriteMotion m = MotionFor(item.state, item.stateTime, {size.x, size.y});
      const float w = std::abs(size.x * m.scale.x), h = std::abs(size.y * m.scale.y);
      if (w < 0.5f || h < 0.5f || item.color.a <= 0) return kNone;
      cx += m.offset.x;
      cy -= m.offset.y;
      hx = w / 2;
      hy = h / 2;
      if (std::abs(item.rotation + m.rotation) >= 0.01f) {
        // Turned about its centre (a filled one about its filled part's): inside the circle
        // through the corners, moved by at most half the width.
        hx = hy = std::hypot(w, h) / 2 + (item.fill ? w / 2 : 0);
      }
      break;
    }
    case engine::DrawItem::Kind::Text: {
      if (item.text.empty() || item.color.a <= 0) return kNone;
      float px = item.fontSize * f.sy;
      if (item.bestFit && text_.hasFonts())
        px = bestFit_.FontSize(item.text, px, item.minFontSize * f.sy, {size.x, size.y});
      if (const std::optional<SDL_Rect> area = text_.Area(
              item.text, px, item.alignment, {center.x - size.x / 2, center.y - size.y / 2, size.x, size.y}, item.rotation)) {
        // Where its rendering goes.
        SDL_Rect r = *area;
        if (item.clipped && r.w > 0) {
          const SDL_Rect clip = MaskRect(item, f);
          if (!SDL_IntersectRect(&r, &clip, &r)) return kNone;
        }
        return r.w > 0 && r.h > 0 ? r : kNone;
      }
      // A text may overflow its box: at most its unwrapped width across, and a line for each
      // place it can wrap at (every space, or every character of a text in CJK script) down,
      // either way from the box, with room for a rendering scaled from a near size.
      const engine::Vec2 one = text_.Measure(item.text, px);
      const bool cjk = NeedsCjkFont(item.text);
      int lines = 1;
      for (unsigned char c : item.text)
        if (c == ' ' || c == '\n' || c == '\t' || (cjk && (c & 0xC0) != 0x80)) ++lines;
      hx = size.x / 2 + 2 * one.x + px;
      hy = size.y / 2 + 2 * one.y * static_cast<float>(lines) + px;
      if (std::abs(item.rotation) >= 0.01f) hx = hy = std::hypot(hx, hy);
      break;
    }
  }
  // A pixel or two on every side for rounding to whole pixels and stretched copies' edges.
  const int x0 = static_cast<int>(std::floor(cx - hx)) - 2, x1 = static_cast<int>(std::ceil(cx + hx)) + 2;
  const int y0 = static_cast<int>(std::floor(cy - hy)) - 2, y1 = static_cast<int>(std::ceil(cy + hy)) + 2;
  SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  if (item.clipped) {
    const SDL_Rect clip = MaskRect(item, f);
    SDL_Rect both{};
    if (!SDL_IntersectRect(&r, &clip, &both)) return kNone;
    r = both;
  }
  return r;
}

void SdlRenderer::DrawMarked(const engine::DrawList& list, const std::vector<char>& marks, bool want,
                             std::size_t from, const Frame& f) {
  const std::size_t n = list.items.size();
  std::size_t i = from;
  while (i < n) {
    while (i < n && (marks[i] != 0) != want) ++i;
    std::size_t end = i;
    while (end < n && (marks[end] != 0) == want) ++end;
    if (end > i) DrawItems(list, i, end, f);
    i = end;
  }
}

bool SdlRenderer::CutsCleanly(const engine::DrawItem& item, std::size_t i, const Frame& f) const {
  // SDL copies a part of a picture at its own size pixel for pixel, and fills a part of an
  // unturned rectangle, exactly as within the whole; a stretched or turned copy cut by a clip
  // rectangle samples its picture from another origin.
  switch (item.kind) {
    case engine::DrawItem::Kind::Particles:
      return false;
    case engine::DrawItem::Kind::Text:
    case engine::DrawItem::Kind::Sprite:
    case engine::DrawItem::Kind::Image: {
      if (item.kind == engine::DrawItem::Kind::Text || !item.texture.empty()) {
        const auto seen = seen_.find(hashes_[i]);
        return seen != seen_.end() && seen->second.inked && seen->second.whole;
      }
      const SpriteMotion m = MotionFor(item.state, item.stateTime, {item.size.x * f.sx, item.size.y * f.sy});
      return std::abs(item.rotation + m.rotation) < 0.01f;
    }
  }
  return false;
}

void SdlRenderer::MendInto(SDL_Texture* target, std::vector<SDL_Rect>& dirty, std::size_t from, std::size_t to,
                           bool fromBase, const engine::DrawList& list, const Frame& f) {
  const std::size_t n = list.items.size();
  const SDL_Rect screen{0, 0, f.outW, f.outH};
  // Within the screen; two areas whose union is no larger than both are drawn as one, and
  // while there are more than a dozen, the two whose union wastes least (past a few dozen,
  // all as one).
  std::vector<SDL_Rect>& areas = dirty;
  std::size_t kept = 0;
  for (const SDL_Rect& d : dirty) {
    SDL_Rect r{};
    if (SDL_IntersectRect(&d, &screen, &r)) areas[kept++] = r;
  }
  areas.resize(kept);
  auto area = [](const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; };
  constexpr std::size_t kMostAreas = 12;
  if (areas.size() > 4 * kMostAreas) {
    for (std::size_t a = 1; a < areas.size(); ++a) SDL_UnionRect(&areas[0], &areas[a], &areas[0]);
    areas.resize(1);
  }
  while (areas.size() > 1) {
    std::size_t bestA = 0, bestB = 0;
    long long bestWaste = 0;
    bool found = false;
    for (std::size_t a = 0; a < areas.size(); ++a)
      for (std::size_t b = a + 1; b < areas.size(); ++b) {
        SDL_Rect u{};
        SDL_UnionRect(&areas[a], &areas[b], &u);
        const long long waste = area(u) - area(areas[a]) - area(areas[b]);
        if (!found || waste < bestWaste) {
          found = true;
          bestWaste = waste;
          bestA = a;
          bestB = b;
        }
      }
    if (bestWaste > 0 && areas.size() <= kMostAreas) break;
    SDL_UnionRect(&areas[bestA], &areas[bestB], &areas[bestA]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bestB));
  }
  SDL_SetRenderTarget(renderer_, target);
  for (SDL_Rect& d : areas) {
    // An item that would be cut unevenly is drawn whole: the area grows to take it in.
    for (std::size_t round = 0; round <= n; ++round) {
      bool grown = false;
      for (std::size_t i = from; i < to; ++i) {
        if (!chosen_[i] || !SDL_HasIntersection(&rects_[i], &d) || CutsCleanly(list.items[i], i, f)) continue;
        // Its whole box, not only where its ink went: a cut through its transparent margin
        // moves a stretched copy's sampling too.
        SDL_Rect box = Bounds(list.items[i], f), u{};
        SDL_UnionRect(&box, &rects_[i], &box);
        SDL_UnionRect(&box, &d, &u);
        if (!SDL_IntersectRect(&u, &screen, &u)) continue;
        if (u.x != d.x || u.y != d.y || u.w != d.w || u.h != d.h) {
          d = u;
          grown = true;
        }
      }
      if (!grown) break;
    }
    mending_ = true;
    mendArea_ = d;
    SDL_RenderSetClipRect(renderer_, &d);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (fromBase) {
      SDL_RenderCopy(renderer_, base_, &d, &d);
    } else {
      SDL_SetRenderDrawColor(renderer_, Byte(list.clearColor.r), Byte(list.clearColor.g), Byte(list.clearColor.b), 255);
      SDL_RenderFillRect(renderer_, &d);
    }
    marks_.assign(n, 0);
    for (std::size_t i = from; i < to; ++i) marks_[i] = chosen_[i] && SDL_HasIntersection(&rects_[i], &d);
    DrawMarked(list, marks_, true, from, f);
    SDL_RenderSetClipRect(renderer_, nullptr);
    mending_ = false;
  }
}

bool SdlRenderer::Covers(const SDL_Rect& r, const Frame& f) {
  const SDL_Rect screen{0, 0, f.outW, f.outH};
  SDL_Rect on{};
  return SDL_IntersectRect(&r, &screen, &on) && static_cast<long long>(on.w) * on.h * 2 >= static_cast<long long>(f.outW) * f.outH;
}

std::size_t SdlRenderer::BaseServes(const engine::DrawList& list, const Frame& f) {
  // The base holds the items that were in the layer before the item that covered them. It
  // serves the items chosen before that item now (found as the first covering one after the
  // base's items) once the few that differ (a count that changed under a popup, an effect
  // that ended) are mended in it; when too many differ, it is let go.
  const std::size_t n = list.items.size();
  if (!base_ || baseHashes_.empty()) return 0;
  auto letGo = [this] {
    ForgetBase();
    return std::size_t{0};
  };
  byHash_.resize(n);
  for (std::size_t i = 0; i < n; ++i) byHash_[i] = {hashes_[i], i};
  std::sort(byHash_.begin(), byHash_.end());
  constexpr std::size_t kMostChanged = 8;
  std::vector<SDL_Rect> changed;
  marks_.assign(n, 0);  // the items standing for the base's ones
  std::size_t after = 0;
  for (std::size_t p = 0; p < baseHashes_.size(); ++p) {
    if (!baseIn_[p]) continue;
    const auto at = std::lower_bound(byHash_.begin(), byHash_.end(), std::make_pair(baseHashes_[p], after));
    if (at != byHash_.end() && at->first == baseHashes_[p] && chosen_[at->second]) {
      marks_[at->second] = 1;
      after = at->second + 1;
    } else {
      changed.push_back(baseRects_[p]);
    }
  }
  std::size_t end = after;
  while (end < n && !Covers(rects_[end], f)) ++end;
  if (end >= n) return letGo();
  for (std::size_t i = 0; i < end; ++i)
    if (chosen_[i] && !marks_[i]) changed.push_back(rects_[i]);
  if (changed.size() > 2 * kMostChanged) return letGo();
  if (!changed.empty()) MendInto(base_, changed, 0, end, false, list, f);
  baseHashes_.assign(hashes_.begin(), hashes_.begin() + static_cast<std::ptrdiff_t>(end));
  baseIn_.assign(chosen_.begin(), chosen_.begin() + static_cast<std::ptrdiff_t>(end));
  baseRects_.resize(end);
  for (std::size_t i = 0; i < end; ++i) {
    const auto seen = seen_.find(hashes_[i]);
    baseRects_[i] = seen != seen_.end() ? seen->second.rect : rects_[i];
  }
  return end;
}

void SdlRenderer::Mend(const engine::DrawList& list, const Frame& f) {
  const std::size_t from = BaseServes(list, f);
  MendInto(layer_, dirty_, from, list.items.size(), from > 0, list, f);
}

void SdlRenderer::CountLayerItems(const engine::DrawList& list, const Frame& f) {
  // The layer's items are on screen as much as the drawn ones.
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (!inLayer_[i]) continue;
    const engine::DrawItem& item = list.items[i];
    if (item.clipped && (item.clipRect.width * f.sx < 0.5f || item.clipRect.height * f.sy < 0.5f)) continue;
    switch (item.kind) {
      case engine::DrawItem::Kind::Sprite: stats_.sprites += item.texture.empty() ? 0 : 1; break;
      case engine::DrawItem::Kind::Image: ++stats_.images; break;
      case engine::DrawItem::Kind::Text: ++stats_.texts; break;
      case engine::DrawItem::Kind::Particles: ++stats_.particles; break;
    }
  }
}

bool SdlRenderer::DrawStillLayer(const engine::DrawList& list, const Frame& f) {
  const std::size_t n = list.items.size();
  hashes_.resize(n);
  for (std::size_t i = 0; i < n; ++i) hashes_[i] = HashOf(list.items[i]);
  std::uint64_t clear = Mix(Mix(Bits(list.clearColor.r), Bits(list.clearColor.g)), Bits(list.clearColor.b));
  clear = Mix(Mix(Mix(clear, static_cast<std::uint64_t>(f.outW)), static_cast<std::uint64_t>(f.outH)),
              Mix(Bits(f.sx), Bits(f.sy)));
  const bool sameClear = clear == layerClear_;
  // How long each item has drawn the same, and the pixels it may paint (kept while it does).
  ages_.resize(n);
  rects_.resize(n);
  seenNow_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const auto was = sameClear ? seen_.find(hashes_[i]) : seen_.end();
    if (was != seen_.end()) {
      ages_[i] = was->second.age + 1;
      rects_[i] = was->second.rect;
      seenNow_[hashes_[i]] = {ages_[i], rects_[i], was->second.inked, was->second.whole};
    } else {
      ages_[i] = 0;
      rects_[i] = Bounds(list.items[i], f);
      seenNow_[hashes_[i]] = {ages_[i], rects_[i], false, false};
    }
  }
  std::swap(seen_, seenNow_);
  if (!sameClear) {
    ForgetLayer();
    ForgetBase();
  }
  layerClear_ = clear;

  // Where the layer's items are in this list: each found after the one before it, so those
  // found are in the same order; one not found has changed or gone.
  inLayer_.assign(n, 0);
  layerAt_.assign(layerHashes_.size(), n);
  if (!layerHashes_.empty()) {
    byHash_.resize(n);
    for (std::size_t i = 0; i < n; ++i) byHash_[i] = {hashes_[i], i};
    std::sort(byHash_.begin(), byHash_.end());
    std::size_t after = 0;  // the next layer item comes at or after this index
    for (std::size_t k = 0; k < layerHashes_.size(); ++k) {
      const auto at = std::lower_bound(byHash_.begin(), byHash_.end(), std::make_pair(layerHashes_[k], after));
      if (at == byHash_.end() || at->first != layerHashes_[k]) continue;
      layerAt_[k] = at->second;
      inLayer_[at->second] = 1;
      after = at->second + 1;
    }
  }

  // The items the layer holds now: each that has held for a few frames, unless an item
  // drawn over the layer comes before it and overlaps it.
  // A small item changing under a still one covering half the screen or more (a count
  // under a popup's dimmer) is drawn into the layer as it changes: drawn over the layer, it
  // would take the dimmer and all over it out of the layer.
  auto covering = [&](std::size_t j) { return Covers(rects_[j], f); };
  coverers_.clear();
  for (std::size_t j = 0; j < n; ++j)
    if (ages_[j] >= kStillFrames && covering(j)) coverers_.push_back(j);
  auto mendedIn = [&](std::size_t i) {
    const SDL_Rect& r = rects_[i];
    if (coverers_.empty() || r.w <= 0 || r.h <= 0 ||
        static_cast<long long>(r.w) * r.h * 8 > static_cast<long long>(f.outW) * f.outH)
      return false;
    for (std::size_t j : coverers_)
      if (j > i && SDL_HasIntersection(&r, &rects_[j])) return true;
    return false;
  };
  chosen_.assign(n, 0);
  drawnRects_.clear();
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const SDL_Rect& r = rects_[i];
    bool under = ages_[i] >= kStillFrames || mendedIn(i);
    for (std::size_t k = 0; under && k < drawnRects_.size(); ++k) under = !SDL_HasIntersection(&r, &drawnRects_[k]);
    if (under) {
      chosen_[i] = 1;
      ++count;
    } else if (r.w > 0 && r.h > 0) {
      drawnRects_.push_back(r);
    }
  }
  // Worth a layer when it covers more than the opaque background it would replace.
  constexpr std::size_t kLeast = 2;
  if (count < kLeast) {
    ForgetLayer();
    inLayer_.assign(n, 0);
    return false;
  }
  if (!layer_ || layerW_ != f.outW || layerH_ != f.outH) {
    if (layer_) SDL_DestroyTexture(layer_);
    if (base_) SDL_DestroyTexture(base_);
    base_ = nullptr;
    ForgetBase();
    ForgetLayer();
    layerAt_.clear();
    inLayer_.assign(n, 0);
    layer_ = ScreenTexture(f.outW, f.outH);
    layerW_ = f.outW;
    layerH_ = f.outH;
    if (!layer_) {
      // No render targets here: draw everything every frame.
      cacheLayers_ = false;
      return false;
    }
  }

  // What changes: the layer's items that changed, went or are now overlapped by an item
  // drawn over the layer before them; and the chosen items the layer does not hold yet.
  dirty_.clear();
  bool going = false, coming = false;
  for (std::size_t k = 0; k < layerHashes_.size(); ++k)
    if (layerAt_[k] == n || !chosen_[layerAt_[k]]) {
      dirty_.push_back(layerRects_[k]);
      going = true;
    }
  for (std::size_t i = 0; i < n; ++i) coming = coming || (chosen_[i] && !inLayer_[i]);
  if (going || coming) {
    const Stats counted = stats_;  // the layer's items are counted below, with the copy
    // With nothing going, new items drawn on top of the layer show the same as drawn in
    // their places as long as no item it holds comes after one of them and overlaps it.
    bool growing = !going && !layerHashes_.empty();
    for (std::size_t i = 0; growing && i < n; ++i) {
      if (!chosen_[i] || inLayer_[i]) continue;
      for (std::size_t j = i + 1; growing && j < n; ++j)
        growing = !(inLayer_[j] && SDL_HasIntersection(&rects_[i], &rects_[j]));
    }
    if (growing) {
      // An item covering half the screen or more (a popup's dimmer) about to go over every
      // item the layer holds: the layer as it is becomes the base first, so when the popup
      // goes the layer is mended from it in one copy.
      std::size_t last = 0;
      for (std::size_t k = 0; k < layerAt_.size(); ++k) last = std::max(last, layerAt_[k]);
      std::size_t cover = last + 1;
      while (cover < n && !(chosen_[cover] && covering(cover))) ++cover;
      const bool same = baseHashes_.size() == cover && std::equal(baseHashes_.begin(), baseHashes_.end(), hashes_.begin()) &&
                        std::equal(baseIn_.begin(), baseIn_.end(), inLayer_.begin());
      if (cover < n && layerHashes_.size() >= 2 && !same) {
        if (!base_) base_ = ScreenTexture(f.outW, f.outH);
        if (base_) {
          SDL_SetRenderTarget(renderer_, base_);
          SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
          SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
          baseHashes_.assign(hashes_.begin(), hashes_.begin() + static_cast<std::ptrdiff_t>(cover));
          baseIn_.assign(inLayer_.begin(), inLayer_.begin() + static_cast<std::ptrdiff_t>(cover));
          baseRects_.assign(cover, SDL_Rect{0, 0, 0, 0});
          for (std::size_t k = 0; k < layerAt_.size(); ++k) baseRects_[layerAt_[k]] = layerRects_[k];
        }
      }
      SDL_SetRenderTarget(renderer_, layer_);
      for (std::size_t i = 0; i < n; ++i)
        if (chosen_[i] && !inLayer_[i]) DrawItems(list, i, i + 1, f);
    } else {
      if (layerHashes_.empty()) {
        dirty_.assign(1, SDL_Rect{0, 0, f.outW, f.outH});
      } else {
        for (std::size_t i = 0; i < n; ++i)
          if (chosen_[i] && !inLayer_[i]) dirty_.push_back(rects_[i]);
      }
      Mend(list, f);
    }
    stats_ = counted;
    SDL_SetRenderTarget(renderer_, nullptr);
    inLayer_ = chosen_;
    ForgetLayer();
    for (std::size_t i = 0; i < n; ++i)
      if (chosen_[i]) {
        layerHashes_.push_back(hashes_[i]);
        // Where it painted as drawn now (a picture's ink), for when it goes.
        const auto seen = seen_.find(hashes_[i]);
        layerRects_.push_back(seen != seen_.end() ? seen->second.rect : rects_[i]);
      }
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
  layerCount_ = static_cast<int>(layerHashes_.size());
  CountLayerItems(list, f);
  return true;
}

void SdlRenderer::Painted(const engine::DrawItem& item, std::size_t i, const Frame& f, SDL_Rect painted,
                          bool atOwnSize) {
  if (!measuring_ || i >= rects_.size()) return;
  // Where it painted is all it paints: later frames test overlaps with that (with every
  // place it went while it drew the same, should a stand-in texture's ink differ).
  const auto seen = seen_.find(hashes_[i]);
  if (seen == seen_.end()) return;
  const SDL_Rect box = Bounds(item, f);
  SDL_Rect r{0, 0, 0, 0};
  if (!SDL_IntersectRect(&box, &painted, &r)) r = {0, 0, 0, 0};
  if (seen->second.inked) SDL_UnionRect(&seen->second.rect, &r, &r);
  seen->second.rect = r;
  seen->second.inked = true;
  seen->second.whole = atOwnSize;
  if (!atOwnSize && ages_[i] >= kStillFrames && item.kind != engine::DrawItem::Kind::Text && !item.texture.empty() &&
      std::abs(item.rotation) < 0.01f && !item.flipX) {
    // A still picture stretched from another size (drawn too seldom, in the layer, for the
    // cache to see its size hold): its own size is made, as for one drawn every frame.
    const SDL_FPoint size{std::abs(item.size.x * f.sx), std::abs(item.size.y * f.sy)};
    const SpriteMotion m = MotionFor(item.state, item.stateTime, {size.x, size.y});
    if (m.scale.x == 1 && m.scale.y == 1 && std::abs(m.rotation) < 0.01f) textures_.Prepare(item.texture, size.x, size.y, true);
  }
}

void SdlRenderer::DrawItems(const engine::DrawList& list, std::size_t begin, std::size_t end, const Frame& f) {
  const float sx = f.sx, sy = f.sy;
  const int outH = f.outH;
  bool clipping = false;
  SDL_Rect clip{};
  for (std::size_t i = begin; i < end; ++i) {
    const engine::DrawItem& item = list.items[i];
    // Effects drawn one after another share their batches, as pictures do theirs; anything
    // else goes over them.
    if (item.kind != engine::DrawItem::Kind::Particles) stats_.particleDraws += particles_.Flush();
    // Turned texts are copied, not batched.
    if ((item.kind == engine::DrawItem::Kind::Text && std::abs(item.rotation) >= 0.01f) ||
        item.kind == engine::DrawItem::Kind::Particles)
      FlushQuads();
    if (item.clipped) {
      // Whole pixels covering the mask's area, flipped to SDL's rows.
      const int x0 = static_cast<int>(std::floor(item.clipRect.x * sx));
      const int x1 = static_cast<int>(std::ceil((item.clipRect.x + item.clipRect.width) * sx));
      const int y0 = outH - static_cast<int>(std::ceil((item.clipRect.y + item.clipRect.height) * sy));
      const int y1 = outH - static_cast<int>(std::floor(item.clipRect.y * sy));
      SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
      if (r.w == 0 || r.h == 0) continue;  // masked away entirely
      // While an area of the layer is mended, within it as well.
      if (mending_ && !SDL_IntersectRect(&r, &mendArea_, &r)) continue;
      if (!clipping || r.x != clip.x || r.y != clip.y || r.w != clip.w || r.h != clip.h) {
        FlushAll();
        SDL_RenderSetClipRect(renderer_, &r);
        clip = r;
        clipping = true;
      }
    } else if (clipping) {
      FlushAll();
      SDL_RenderSetClipRect(renderer_, mending_ ? &mendArea_ : nullptr);
      clipping = false;
    }
    const SDL_FPoint center{item.center.x * sx, static_cast<float>(outH) - item.center.y * sy};
    const SDL_FPoint size{std::abs(item.size.x * sx), std::abs(item.size.y * sy)};
    switch (item.kind) {
      case engine::DrawItem::Kind::Sprite:
      case engine::DrawItem::Kind::Image: {
        if (item.kind == engine::DrawItem::Kind::Sprite && item.texture.empty()) break;
        SDL_Rect inked{};
        bool atOwnSize = false;
        if (DrawPicture(item, center, size, &inked, &atOwnSize)) Painted(item, i, f, inked, atOwnSize);
        if (item.kind == engine::DrawItem::Kind::Sprite)
          ++stats_.sprites;
        else
          ++stats_.images;
        break;
      }
      case engine::DrawItem::Kind::Text: {
        float px = item.fontSize * sy;
        if (item.bestFit && text_.hasFonts())
          px = bestFit_.FontSize(item.text, px, item.minFontSize * sy, {size.x, size.y});
        const TextPainter::Drawn drawn =
            text_.Draw(item.text, px, item.alignment,
                       SDL_FRect{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y}, item.rotation, item.color);
        Painted(item, i, f, drawn.area, drawn.atOwnSize);
        ++stats_.texts;
        break;
      }
      case engine::DrawItem::Kind::Particles: {
        particles_.Draw(Shot(item, f));
        ++stats_.particles;
        break;
      }
    }
  }
  FlushAll();
  if (clipping) SDL_RenderSetClipRect(renderer_, mending_ ? &mendArea_ : nullptr);
}

void SdlRenderer::ShowToast(std::string message) {
  if (!message.empty()) toasts_.push_back(std::move(message));
}

void SdlRenderer::DrawToast(int outW, int outH) {
  constexpr int kFrames = 120, kFade = 10;
  if (toasts_.empty()) return;
  const float fade = static_cast<float>(std::min({toastFrame_ + 1, kFrames - toastFrame_, kFade})) / kFade;
  const float fontPx = std::max(14.0f, static_cast<float>(outH) * 0.026f);
  const float w = static_cast<float>(outW) * 0.8f, h = fontPx * 2.6f;
  const SDL_FRect box{(static_cast<float>(outW) - w) / 2, static_cast<float>(outH) * 0.82f - h / 2, w, h};
  DrawPlainRect(box, 0, {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 0.8f * fade});
  text_.Draw(toasts_.front(), fontPx, 4, box, 0, {1, 1, 1, fade});
  FlushQuads();
  if (++toastFrame_ >= kFrames) {
    toasts_.pop_front();
    toastFrame_ = 0;
  }
}

}  // namespace jollop::frontend
