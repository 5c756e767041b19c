#pragma once
// The engine's renderer on an SDL_Renderer (a window's, or a software one drawing into a
// surface). Render() clears and draws one draw list; presenting is the caller's business, so
// the same renderer serves the window and the offscreen screenshot path.
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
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

  // The still layer: the items of the draw list that have not changed for a few frames (the
  // background, the board's frame, tiles and resting pieces, and a popup's dimmer once it
  // has faded in) are drawn once into a screen-sized texture and copied without blending
  // after that; the others are drawn over it. On by default: every blended pixel costs the
  // software renderer, and a GPU its fill rate.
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
  // Copies the still layer (remade when more items have held still) or the base to the
  // screen; returns false when neither serves and everything must be drawn. The items
  // they hold are marked in inLayer_.
  bool DrawStillLayer(const engine::DrawList& list, const Frame& f);
  // Returns false when it did not draw from a picture; else `*inked` is where its picture's
  // ink went (its transparent margin changes no pixel).
  bool DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size, SDL_Rect* inked);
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

  static constexpr int kStillFrames = TextureCache::kSteadyFrames + 2;  // frames an item must hold
  bool cacheLayers_ = false;
  // Per item of the list: what it draws, the frames it has drawn that (found by what it
  // draws, so items taken out before it do not count as a change), and the screen pixels
  // it may paint (x, y, w, h; empty when it paints none).
  std::vector<std::uint64_t> hashes_;
  std::vector<int> ages_;
  std::vector<SDL_Rect> rects_;
  struct Seen {
    int age = 0;
    SDL_Rect rect{};
    bool inked = false;  // rect is where its picture's ink went when drawn, not its box
  };
  std::unordered_map<std::uint64_t, Seen> seen_, seenNow_;  // last frame's items by what they draw
  std::vector<std::pair<std::uint64_t, std::size_t>> byHash_;  // this frame's items, sorted
  bool measuring_ = false;  // hashes_ are this frame's: drawn pictures narrow their rects
  SDL_Texture* layer_ = nullptr;
  int layerW_ = 0, layerH_ = 0;
  // The items the layer holds (in list order) and what each drew. They need not be the
  // leading ones: an item is in the layer only while no item drawn over the layer comes
  // before it and overlaps it, so every pixel shows the layer's items under the drawn ones,
  // each in list order.
  std::vector<std::uint64_t> layerHashes_;
  std::vector<std::size_t> layerItems_;  // where they are in this frame's list
  std::vector<char> inLayer_, chosen_;  // per item: in the layer; in the layer being chosen
  std::vector<SDL_Rect> drawnRects_;    // scratch: the rectangles of items drawn over the layer
  std::uint64_t layerClear_ = 0;
  int layerCount_ = 0;
  // The base under the still layer: the leading items unchanged for a long while (the
  // background, the board's frame and tiles). A layer remade after a piece moved starts from
  // a copy of it instead of drawing those again.
  static constexpr int kBaseFrames = 90;  // frames an item must hold to go into the base
  SDL_Texture* base_ = nullptr;
  std::vector<std::uint64_t> baseHashes_;  // the items the base holds
  SDL_Texture* ScreenTexture(int w, int h);
  // The screen pixels an item may paint, from its box, motion, turn and clip (a text's
  // with room for overflowing its box, an effect's the whole screen).
  SDL_Rect Bounds(const engine::DrawItem& item, const Frame& f);
  // Whether no unmarked item overlaps a marked one that comes after it in the list (so the
  // marked ones, drawn first, show the same under the others).
  bool Layerable(const std::vector<char>& in, std::size_t n);
  // Starts the remade layer from the base (made or remade when it no longer matches);
  // returns how many leading items the layer then holds.
  std::size_t StartFromBase(const engine::DrawList& list, const Frame& f, std::size_t count);
  // Draws the items from `from` on whose mark is `want`, in list order.
  void DrawMarked(const engine::DrawList& list, const std::vector<char>& marks, bool want, std::size_t from,
                  const Frame& f);
  void CountLayerItems(const engine::DrawList& list, const Frame& f);
};

}  // namespace jollop::frontend
