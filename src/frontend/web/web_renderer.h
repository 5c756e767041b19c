#pragma once
// The engine's renderer in the browser: each draw list becomes one list of canvas commands
// (canvas_commands.h) that the page's script paints on a 2-D canvas. Pictures come from the
// art catalogue through the texture cache, particle effects from the shared effects, and
// the motions of animator states are applied here, as on the desktop.
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/text_fit.h"
#include "frontend/effects/particle_effects.h"
#include "frontend/web/web_texture_cache.h"

namespace jollop::frontend::web {

// Where the commands go; the page's script by default.
struct CanvasSink {
  TextureSink textures;
  std::function<void(const std::vector<float>& commands, const std::string& text)> paint;
  // Measures one line as the page paints it (the engine's estimate when empty).
  engine::TextMeasure measure;
};
CanvasSink PageCanvas();

class WebRenderer final : public engine::Renderer, private effects::ParticleCanvas {
 public:
  explicit WebRenderer(CanvasSink sink = PageCanvas(), ImageSource source = CatalogueImageSource());

  void Render(const engine::DrawList& list) override;

  struct Stats {
    int sprites = 0, images = 0, texts = 0, particles = 0, commands = 0;
  };
  const Stats& lastFrame() const { return stats_; }
  // The next frame is painted even if it draws what the canvas shows already.
  void Invalidate() { painted_ = false; }
  // True when the last Render painted; a frame that draws exactly what the canvas already
  // shows (a still screen) is not painted again.
  bool paintedLastFrame() const { return paintedLast_; }
  WebTextureCache& textures() { return textures_; }

 private:
  void Picture(const engine::DrawItem& item, float cx, float cy, float w, float h);
  void Emit(std::initializer_list<float> values);
  void Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba colour) override;
  void Ring(effects::Point at, float radius, float thickness, effects::Rgba colour) override;
  void Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba colour) override;

  CanvasSink sink_;
  engine::BestFitCache bestFit_{sink_.measure};
  WebTextureCache textures_;
  std::vector<float> commands_, shown_;
  std::string text_, shownText_;
  bool painted_ = false, paintedLast_ = false;
  Stats stats_;
};

}  // namespace jollop::frontend::web
