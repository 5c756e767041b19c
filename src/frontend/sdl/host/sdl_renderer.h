#pragma once
// The engine's renderer on an SDL_Renderer (a window's, or a software one drawing into a
// surface). Render() clears and draws one draw list; presenting is the caller's business, so
// the same renderer serves the window and the offscreen screenshot path.
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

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
  // Pictures at their sizes (drawn on the worker with background drawing on), texts at their
  // fitted sizes (kept until the next call) and the pictures of particle effects.
  void Prepare(const engine::DrawList& list) override;
  // The drawn size of a text at a font size (UI units in, UI units out).
  engine::Vec2 MeasureText(std::string_view text, float fontSize) { return text_.Measure(text, fontSize); }

  struct Stats {
    int sprites = 0, images = 0, texts = 0, particles = 0;
    int particleDraws = 0;  // draw calls the particles took (a few batches, not one a piece)
    int pictureDraws = 0;   // draw calls the batched pictures, rectangles and texts took (accelerated)
    int textCopies = 0;     // texts drawn by a copy of their own
  };
  const Stats& lastFrame() const { return stats_; }
  // Queues a system toast: a dark box with the message near the bottom of the screen, shown
  // over everything for about two seconds (counted in rendered frames), one at a time.
  void ShowToast(std::string message);
  std::size_t pendingToasts() const { return toasts_.size(); }
  SDL_Renderer* sdl() const { return renderer_; }
  TextureCache& textures() { return textures_; }
  TextPainter& text() { return text_; }

  // The still layer: the leading items of the draw list that have not changed for a few
  // frames (the background, the board's frame and tiles, and a popup's dimmer once it has
  // faded in) are drawn once into a screen-sized texture and copied without blending after
  // that. On by default: every blended pixel costs the software renderer, and a GPU its fill
  // rate.
  void SetLayerCaching(bool on);
  bool layerCaching() const { return cacheLayers_; }
  // Items the last frame took from the still layer instead of drawing them.
  int layerItems() const { return layerCount_; }
  // Items held by the base the still layer is remade from.
  int baseItems() const { return static_cast<int>(baseHashes_.size()); }

 private:
  struct Frame {
    int outW = 0, outH = 0;
    float sx = 1, sy = 1;
  };
  void DrawItems(const engine::DrawList& list, std::size_t begin, std::size_t end, const Frame& f);
  // Draws the list's first items from the still layer (remaking it when the still prefix has
  // grown); returns how many items it covered.
  std::size_t DrawStillLayer(const engine::DrawList& list, const Frame& f);
  void DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size);
  // The accelerated renderer's pictures and plain rectangles: quads gathered while they
  // share a texture and blending (atlas pages make that most of a frame), sent as one draw.
  void Quad(SDL_Texture* texture, SDL_BlendMode blend, SDL_FRect dst, const SDL_Rect* src, double angle, bool flipX,
            SDL_Color color);
  void FlushQuads();
  void FlushAll();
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

  bool software_ = false;
  SDL_Texture* quadTexture_ = nullptr;
  SDL_BlendMode quadBlend_ = SDL_BLENDMODE_BLEND;
  std::vector<SDL_Vertex> quadVertices_;
  std::vector<int> quadIndices_;
  // The plain picture large translucent rectangles are copied from on the software renderer.
  static constexpr int kShadeArea = 256 * 256;
  SDL_Texture* shade_ = nullptr;
  int shadeW_ = 0, shadeH_ = 0;
  Uint32 shadeRgb_ = 0;

  static constexpr int kStillFrames = TextureCache::kSteadyFrames + 2;  // frames a prefix must hold
  bool cacheLayers_ = false;
  std::vector<std::uint64_t> lastHashes_, hashes_;  // per item: what it draws
  int prefixHistory_[kStillFrames] = {};             // unchanged leading items, recent frames
  int historyAt_ = 0;
  SDL_Texture* layer_ = nullptr;
  int layerW_ = 0, layerH_ = 0;
  std::vector<std::uint64_t> layerHashes_;  // the items the layer holds
  std::uint64_t layerClear_ = 0;
  int layerCount_ = 0;
  // The base under the still layer: the leading items unchanged for a long while (the
  // background, the board's frame and tiles). A layer remade after a piece moved starts from
  // a copy of it instead of drawing those again.
  static constexpr int kBaseFrames = 90;  // frames an item must hold to go into the base
  std::vector<int> ages_;                  // per item: frames it has drawn the same
  SDL_Texture* base_ = nullptr;
  std::vector<std::uint64_t> baseHashes_;  // the items the base holds
  SDL_Texture* ScreenTexture(int w, int h);
  // Starts the remade layer from the base (made or remade when it no longer matches);
  // returns the items the layer then holds.
  std::size_t StartFromBase(const engine::DrawList& list, const Frame& f, std::size_t still);
};

}  // namespace jollop::frontend
