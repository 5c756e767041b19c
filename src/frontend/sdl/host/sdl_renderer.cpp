#include "frontend/sdl/host/sdl_renderer.h"

#include <algorithm>
#include <cmath>

#include "frontend/sdl/host/sprite_motion.h"

namespace jollop::frontend {
namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, ImageSource source, FontFiles fonts)
    : renderer_(renderer), textures_(renderer, std::move(source)), text_(renderer, std::move(fonts)),
      particles_(renderer, textures_) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size) {
  const SpriteMotion m = MotionFor(item.state, item.stateTime, {size.x, size.y});
  const float w = size.x * m.scale.x, h = size.y * m.scale.y;
  if (w < 0.5f || h < 0.5f || item.color.a <= 0) return;
  SDL_Texture* tex = item.texture.empty() ? textures_.White() : textures_.Get(item.texture, w, h);
  if (!tex) return;
  SDL_SetTextureColorMod(tex, Byte(item.color.r * m.brightness), Byte(item.color.g * m.brightness),
                         Byte(item.color.b * m.brightness));
  SDL_SetTextureAlphaMod(tex, Byte(item.color.a));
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
  SDL_RenderCopyExF(renderer_, tex, src, &dst, angle, &pivot, item.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void SdlRenderer::Render(const engine::DrawList& list) {
  stats_ = {};
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  // Items are in the host's screen pixels; the output may differ for a frame while a window
  // is being resized.
  const float sx = list.screenWidth > 0 ? static_cast<float>(outW) / static_cast<float>(list.screenWidth) : 1.0f;
  const float sy = list.screenHeight > 0 ? static_cast<float>(outH) / static_cast<float>(list.screenHeight) : 1.0f;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, Byte(list.clearColor.r), Byte(list.clearColor.g), Byte(list.clearColor.b), 255);
  SDL_RenderClear(renderer_);
  for (const engine::DrawItem& item : list.items) {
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
      case engine::DrawItem::Kind::Text:
        text_.Draw(item.text, item.fontSize * sy, item.alignment,
                   SDL_FRect{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y}, item.rotation, item.color);
        ++stats_.texts;
        break;
      case engine::DrawItem::Kind::Particles: {
        ParticleShot shot;
        shot.effect = item.texture;
        shot.center = center;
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
  text_.EndFrame();
}

}  // namespace jollop::frontend
