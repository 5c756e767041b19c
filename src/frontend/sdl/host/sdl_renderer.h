#pragma once
// The engine's renderer on an SDL_Renderer (a window's, or a software one drawing into a
// surface). Render() clears and draws one draw list; presenting is the caller's business, so
// the same renderer serves the window and the offscreen screenshot path.
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>

#include "engine/render/renderer.h"
#include "engine/render/text_fit.h"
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
  // The drawn size of a text at a font size (UI units in, UI units out).
  engine::Vec2 MeasureText(std::string_view text, float fontSize) { return text_.Measure(text, fontSize); }

  struct Stats {
    int sprites = 0, images = 0, texts = 0, particles = 0;
  };
  const Stats& lastFrame() const { return stats_; }
  // Queues a system toast: a dark box with the message near the bottom of the screen, shown
  // over everything for about two seconds (counted in rendered frames), one at a time.
  void ShowToast(std::string message);
  std::size_t pendingToasts() const { return toasts_.size(); }
  SDL_Renderer* sdl() const { return renderer_; }
  TextureCache& textures() { return textures_; }
  TextPainter& text() { return text_; }

 private:
  void DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size);
  void DrawPlainRect(SDL_FRect dst, double angle, engine::Color color);
  void DrawToast(int outW, int outH);

  SDL_Renderer* renderer_;
  TextureCache textures_;
  TextPainter text_;
  engine::BestFitCache bestFit_{[this](std::string_view line, float px) { return text_.Measure(line, px); }};
  ParticlePainter particles_;
  Stats stats_;
  std::deque<std::string> toasts_;
  int toastFrame_ = 0;
};

}  // namespace jollop::frontend
