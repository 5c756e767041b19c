#pragma once
// The engine's renderer on an SDL_Renderer (a window's, or a software one drawing into a
// surface). Render() clears and draws one draw list; presenting is the caller's business, so
// the same renderer serves the window and the offscreen screenshot path.
#include <SDL.h>

#include <memory>

#include "engine/renderer.h"
#include "frontend/sdl/host/particle_painter.h"
#include "frontend/sdl/host/text_painter.h"
#include "frontend/sdl/host/texture_cache.h"

namespace jollop::frontend {

class SdlRenderer final : public engine::Renderer {
 public:
  explicit SdlRenderer(SDL_Renderer* renderer, ImageSource source = CatalogueImageSource(),
                       FontFiles fonts = FindFontFiles());
  ~SdlRenderer() override;

  void Render(const engine::DrawList& list) override;

  struct Stats {
    int sprites = 0, images = 0, texts = 0, particles = 0;
  };
  const Stats& lastFrame() const { return stats_; }
  SDL_Renderer* sdl() const { return renderer_; }
  TextureCache& textures() { return textures_; }
  TextPainter& text() { return text_; }

 private:
  void DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size);

  SDL_Renderer* renderer_;
  TextureCache textures_;
  TextPainter text_;
  ParticlePainter particles_;
  Stats stats_;
};

}  // namespace jollop::frontend
