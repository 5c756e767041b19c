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
    layerHashes_.clear();
  }
  if (!on && base_) {
    SDL_DestroyTexture(base_);
    base_ = nullptr;
    baseHashes_.clear();
  }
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

void SdlRenderer::DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size) {
  const SpriteMotion m = MotionFor(item.state, item.stateTime, {size.x, size.y});
  const float w = size.x * m.scale.x, h = size.y * m.scale.y;
  if (w < 0.5f || h < 0.5f || item.color.a <= 0) return;
  if (item.texture.empty()) {
    // A plain coloured rectangle: filled directly, which also clips exactly.
    const float amount = item.fill ? std::clamp(item.fillAmount, 0.0f, 1.0f) : 1.0f;
    const float cx = center.x + m.offset.x, cy = center.y - m.offset.y;
    engine::Color c = item.color;
    c.r *= m.brightness;
    c.g *= m.brightness;
    c.b *= m.brightness;
    if (amount > 0) DrawPlainRect({cx - w / 2, cy - h / 2, w * amount, h}, -(item.rotation + m.rotation), c);
    return;
  }
  // The picture is made at the item's own size; the motion only scales how it is drawn, so a
  // squash or pulse reuses the steady texture.
  const TextureCache::Picture pic = textures_.Find(item.texture, size.x, size.y);
  SDL_Texture* tex = pic.texture;
  if (!tex) return;
  // The motion's offset is in the engine's y-up pixels.
  const float cx = center.x + m.offset.x, cy = center.y - m.offset.y;
  SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
  SDL_FPoint pivot{w / 2, h / 2};
  SDL_Rect part = pic.rect;
  const SDL_Rect* src = &part;
  if (item.fill) {
    // Filled images show their left part only, up to the fill amount.
    const float amount = std::clamp(item.fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return;
    part.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(pic.rect.w) * amount)));
    dst.w = w * amount;
  }
  const double angle = -(item.rotation + m.rotation);
  const bool plain = std::abs(angle) < 0.01 && !item.flipX;
  // A picture shown at its texture's own size goes to whole pixels: the software renderer
  // then copies it row by row instead of stretching it by a fraction of a pixel.
  const int tw = pic.rect.w, th = pic.rect.h;
  const bool exact = plain && tw == static_cast<int>(std::lround(w)) && th == static_cast<int>(std::lround(h));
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
    return;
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
  const std::size_t first = cacheLayers_ ? DrawStillLayer(list, f) : 0;
  if (first == 0) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Byte(list.clearColor.r), Byte(list.clearColor.g), Byte(list.clearColor.b), 255);
    SDL_RenderClear(renderer_);
  }
  DrawItems(list, first, list.items.size(), f);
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

std::size_t SdlRenderer::StartFromBase(const engine::DrawList& list, const Frame& f, std::size_t still) {
  const std::vector<std::uint64_t>& now = lastHashes_;
  auto clearTarget = [&] {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Byte(list.clearColor.r), Byte(list.clearColor.g), Byte(list.clearColor.b), 255);
    SDL_RenderClear(renderer_);
  };
  bool held = base_ && !baseHashes_.empty() && baseHashes_.size() <= still &&
              std::equal(baseHashes_.begin(), baseHashes_.end(), now.begin());
  if (!held) {
    // The leading items that have held long enough; worth a base when they are a part of the
    // layer only (else the layer itself is the base) and more than the background alone.
    std::size_t lasting = 0;
    while (lasting < still && ages_[lasting] >= kBaseFrames) ++lasting;
    baseHashes_.clear();
    if (lasting >= 2 && lasting < still) {
      if (!base_) base_ = ScreenTexture(f.outW, f.outH);
      if (base_) {
        SDL_SetRenderTarget(renderer_, base_);
        clearTarget();
        DrawItems(list, 0, lasting, f);
        baseHashes_.assign(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(lasting));
        held = true;
      }
    }
  }
  SDL_SetRenderTarget(renderer_, layer_);
  if (!held) {
    clearTarget();
    return 0;
  }
  SDL_RenderCopy(renderer_, base_, nullptr, nullptr);
  return baseHashes_.size();
}

std::size_t SdlRenderer::DrawStillLayer(const engine::DrawList& list, const Frame& f) {
  const std::size_t n = list.items.size();
  hashes_.resize(n);
  for (std::size_t i = 0; i < n; ++i) hashes_[i] = HashOf(list.items[i]);
  std::uint64_t clear = Mix(Mix(Bits(list.clearColor.r), Bits(list.clearColor.g)), Bits(list.clearColor.b));
  clear = Mix(Mix(Mix(clear, static_cast<std::uint64_t>(f.outW)), static_cast<std::uint64_t>(f.outH)),
              Mix(Bits(f.sx), Bits(f.sy)));
  // How many leading items are as they were last frame, and the least of that over the
  // last few frames: the prefix that has been still all that time.
  std::size_t same = 0;
  while (same < n && same < lastHashes_.size() && hashes_[same] == lastHashes_[same]) ++same;
  if (clear != layerClear_) same = 0;
  ages_.resize(n);
  for (std::size_t i = 0; i < n; ++i) ages_[i] = i < same ? ages_[i] + 1 : 0;
  prefixHistory_[historyAt_] = static_cast<int>(same);
  historyAt_ = (historyAt_ + 1) % kStillFrames;
  const std::size_t still = static_cast<std::size_t>(*std::min_element(std::begin(prefixHistory_), std::end(prefixHistory_)));
  std::swap(lastHashes_, hashes_);
  const std::vector<std::uint64_t>& now = lastHashes_;

  // The layer serves while every item it holds is still the list's own.
  bool valid = layer_ && clear == layerClear_ && layerHashes_.size() <= n &&
               std::equal(layerHashes_.begin(), layerHashes_.end(), now.begin());
  if (clear != layerClear_) baseHashes_.clear();
  layerClear_ = clear;
  // Worth a layer when it covers more than the opaque background it would replace.
  constexpr std::size_t kLeast = 2;
  if ((!valid || still > layerHashes_.size()) && still >= kLeast) {
    if (!layer_ || layerW_ != f.outW || layerH_ != f.outH) {
      if (layer_) SDL_DestroyTexture(layer_);
      if (base_) SDL_DestroyTexture(base_);
      base_ = nullptr;
      baseHashes_.clear();
      layer_ = ScreenTexture(f.outW, f.outH);
      layerW_ = f.outW;
      layerH_ = f.outH;
      if (!layer_) {
        // No render targets here: draw everything every frame.
        cacheLayers_ = false;
        layerHashes_.clear();
        return 0;
      }
    }
    const Stats counted = stats_;  // the layer's items are counted below, with the copy
    const bool growing = valid && !layerHashes_.empty();
    // A still layer about to be covered by an item at least half the screen's size (a
    // popup's dimmer) is kept as the base first: when the popup goes, the layer is remade
    // from it in one copy.
    const std::size_t held = layerHashes_.size();
    auto covering = [&](const engine::DrawItem& d) {
      return std::abs(d.size.x * f.sx * d.size.y * f.sy) * 2 >= static_cast<float>(f.outW) * static_cast<float>(f.outH);
    };
    if (growing && held >= 2 && held < still && covering(list.items[held]) &&
        !(baseHashes_.size() == held && std::equal(baseHashes_.begin(), baseHashes_.end(), layerHashes_.begin()))) {
      if (!base_) base_ = ScreenTexture(f.outW, f.outH);
      if (base_) {
        SDL_SetRenderTarget(renderer_, base_);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
        baseHashes_ = layerHashes_;
      }
    }
    // A layer still valid only grows: the newly still items go on top of what it holds, as
    // they would over the same items drawn afresh.
    const std::size_t from = growing ? layerHashes_.size() : StartFromBase(list, f, still);
    SDL_SetRenderTarget(renderer_, layer_);
    DrawItems(list, from, still, f);
    stats_ = counted;
    SDL_SetRenderTarget(renderer_, nullptr);
    layerHashes_.assign(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(still));
    valid = true;
  }
  if (!valid) {
    layerHashes_.clear();
    layerCount_ = 0;
    return 0;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
  layerCount_ = static_cast<int>(layerHashes_.size());
  // The layer's items are on screen as much as the drawn ones.
  for (std::size_t i = 0; i < layerHashes_.size(); ++i) {
    const engine::DrawItem& item = list.items[i];
    if (item.clipped && (item.clipRect.width * f.sx < 0.5f || item.clipRect.height * f.sy < 0.5f)) continue;
    switch (item.kind) {
      case engine::DrawItem::Kind::Sprite: stats_.sprites += item.texture.empty() ? 0 : 1; break;
      case engine::DrawItem::Kind::Image: ++stats_.images; break;
      case engine::DrawItem::Kind::Text: ++stats_.texts; break;
      case engine::DrawItem::Kind::Particles: ++stats_.particles; break;
    }
  }
  return layerHashes_.size();
}

void SdlRenderer::DrawItems(const engine::DrawList& list, std::size_t begin, std::size_t end, const Frame& f) {
  const float sx = f.sx, sy = f.sy;
  const int outW = f.outW, outH = f.outH;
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
      const SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
      if (r.w == 0 || r.h == 0) continue;  // masked away entirely
      if (!clipping || r.x != clip.x || r.y != clip.y || r.w != clip.w || r.h != clip.h) {
        FlushAll();
        SDL_RenderSetClipRect(renderer_, &r);
        clip = r;
        clipping = true;
      }
    } else if (clipping) {
      FlushAll();
      SDL_RenderSetClipRect(renderer_, nullptr);
      clipping = false;
    }
    const SDL_FPoint center{item.center.x * sx, static_cast<float>(outH) - item.center.y * sy};
    const SDL_FPoint size{std::abs(item.size.x * sx), std::abs(item.size.y * sy)};
    switch (item.kind) {
      case engine::DrawItem::Kind::Sprite:
        if (item.texture.empty()) break;
        DrawPicture(item, center, size);
        ++stats_.sprites;
        break;
      case engine::DrawItem::Kind::Image:
        DrawPicture(item, center, size);
        ++stats_.images;
        break;
      case engine::DrawItem::Kind::Text: {
        float px = item.fontSize * sy;
        if (item.bestFit && text_.hasFonts())
          px = bestFit_.FontSize(item.text, px, item.minFontSize * sy, {size.x, size.y});
        text_.Draw(item.text, px, item.alignment,
                   SDL_FRect{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y}, item.rotation, item.color);
        ++stats_.texts;
        break;
      }
      case engine::DrawItem::Kind::Particles: {
        ParticleShot shot;
        shot.effect = item.texture;
        shot.center = {center.x, center.y};
        shot.unit = std::max(size.x, size.y);
        shot.color = item.color;
        shot.time = item.stateTime;
        shot.screenWidth = outW;
        shot.screenHeight = outH;
        particles_.Draw(shot);
        ++stats_.particles;
        break;
      }
    }
  }
  FlushAll();
  if (clipping) SDL_RenderSetClipRect(renderer_, nullptr);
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
