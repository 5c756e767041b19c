#include "frontend/sdl/host/sdl_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/text_fit.h"
#include "frontend/effects/sprite_motion.h"

namespace jollop::frontend {
namespace {

using effects::MotionFor;
using effects::SpriteMotion;

Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, ImageSource source, FontFiles fonts)
    : renderer_(renderer), textures_(renderer, std::move(source)), text_(renderer, std::move(fonts)),
      particles_(renderer, textures_) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::DrawPlainRect(SDL_FRect dst, double angle, engine::Color color) {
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
  SDL_Texture* tex = textures_.Get(item.texture, size.x, size.y);
  if (!tex) return;
  SDL_SetTextureColorMod(tex, Byte(item.color.r * m.brightness), Byte(item.color.g * m.brightness),
                         Byte(item.color.b * m.brightness));
  textures_.SetAlpha(tex, Byte(item.color.a));
  // The motion's offset is in the engine's y-up pixels.
  const float cx = center.x + m.offset.x, cy = center.y - m.offset.y;
  SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
  SDL_FPoint pivot{w / 2, h / 2};
  const SDL_Rect* src = nullptr;
  SDL_Rect part;
  if (item.fill) {
    // Filled images show their left part only, up to the fill amount.
    const float amount = std::clamp(item.fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    part = {0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(tw) * amount))), th};
    src = &part;
    dst.w = w * amount;
  }
  const double angle = -(item.rotation + m.rotation);
  auto copy = [&] {
    // The plain copy is much cheaper than the rotating one on the software renderer.
    if (std::abs(angle) < 0.01 && !item.flipX)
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
  textures_.BeginFrame();
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  // Items are in the host's screen pixels; the output may differ for a frame while a window
  // is being resized.
  const float sx = list.screenWidth > 0 ? static_cast<float>(outW) / static_cast<float>(list.screenWidth) : 1.0f;
  const float sy = list.screenHeight > 0 ? static_cast<float>(outH) / static_cast<float>(list.screenHeight) : 1.0f;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, Byte(list.clearColor.r), Byte(list.clearColor.g), Byte(list.clearColor.b), 255);
  SDL_RenderClear(renderer_);
  bool clipping = false;
  SDL_Rect clip{};
  for (const engine::DrawItem& item : list.items) {
    if (item.clipped) {
      // Whole pixels covering the mask's area, flipped to SDL's rows.
      const int x0 = static_cast<int>(std::floor(item.clipRect.x * sx));
      const int x1 = static_cast<int>(std::ceil((item.clipRect.x + item.clipRect.width) * sx));
      const int y0 = outH - static_cast<int>(std::ceil((item.clipRect.y + item.clipRect.height) * sy));
      const int y1 = outH - static_cast<int>(std::floor(item.clipRect.y * sy));
      const SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
      if (r.w == 0 || r.h == 0) continue;  // masked away entirely
      if (!clipping || r.x != clip.x || r.y != clip.y || r.w != clip.w || r.h != clip.h) {
        SDL_RenderSetClipRect(renderer_, &r);
        clip = r;
        clipping = true;
      }
    } else if (clipping) {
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
  if (clipping) SDL_RenderSetClipRect(renderer_, nullptr);
  DrawToast(outW, outH);
  text_.EndFrame();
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
  if (++toastFrame_ >= kFrames) {
    toasts_.pop_front();
    toastFrame_ = 0;
  }
}

}  // namespace jollop::frontend
