#pragma once
// The engine's renderer on an SDL_Renderer (a window's, or a software one drawing into a
// surface). Render() clears and draws one draw list; presenting is the caller's business, so
// the same renderer serves the window and the offscreen screenshot path.
#include <SDL.h>

#include <algorithm>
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
  // after that; the others are drawn over it. When items in it change or new ones settle,
  // only the screen areas they cover are drawn again. On by default: every blended pixel
  // costs the software renderer, and a GPU its fill rate.
  void SetLayerCaching(bool on);
  bool layerCaching() const { return cacheLayers_; }
  // Items the last frame took from the still layer instead of drawing them.
  int layerItems() const { return layerCount_; }
  // Items held by the base (the still layer as it was before a popup covered it), which the
  // layer is mended from when the popup goes.
  int baseItems() const { return static_cast<int>(std::count(baseIn_.begin(), baseIn_.end(), 1)); }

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
  // `*atOwnSize` is whether it went as a plain copy at the picture's own size (then a part of it
  // cut by a clip rectangle shows the same pixels as there in the whole copy).
  bool DrawPicture(const engine::DrawItem& item, SDL_FPoint center, SDL_FPoint size, SDL_Rect* inked, bool* atOwnSize);
  // The accelerated renderer's pictures and plain rectangles: quads gathered while they
  // share a texture and blending (atlas pages make that most of a frame), sent as one draw.
  void Quad(SDL_Texture* texture, SDL_BlendMode blend, SDL_FRect dst, const SDL_Rect* src, double angle, bool flipX,
            SDL_Color color);
  void FlushQuads();
  void FlushAll();
  void DrawPlainRect(SDL_FRect dst, double angle, engine::Color color);
  void DrawToast(int outW, int outH);
  // What the still layer and its base hold is forgotten (their textures are kept).
  void ForgetLayer();
  void ForgetBase();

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
    bool inked = false;  // rect is where it painted when drawn (a picture's ink), not its box
    bool whole = false;  // the last time it was drawn, as a plain copy at the picture's own size
  };
  std::unordered_map<std::uint64_t, Seen> seen_, seenNow_;  // last frame's items by what they draw
  std::vector<std::pair<std::uint64_t, std::size_t>> byHash_;  // this frame's items, sorted
  bool measuring_ = false;  // hashes_ are this frame's: drawn pictures narrow their rects
  SDL_Texture* layer_ = nullptr;
  int layerW_ = 0, layerH_ = 0;
  // The items the layer holds (in list order): what each drew and the pixels it may have
  // painted. They need not be the leading ones: an item is in the layer only while no item
  // drawn over the layer comes before it and overlaps it, so every pixel shows the layer's
  // items under the drawn ones, each in list order.
  std::vector<std::uint64_t> layerHashes_;
  std::vector<SDL_Rect> layerRects_;
  std::vector<std::size_t> layerAt_;    // scratch: where each is in this frame's list (n: gone)
  std::vector<char> inLayer_, chosen_;  // per item: in the layer; in the layer being chosen
  std::vector<char> marks_;             // scratch: the items drawn into an area being mended
  std::vector<SDL_Rect> drawnRects_;    // scratch: the rectangles of items drawn over the layer
  std::vector<SDL_Rect> dirty_;         // scratch: the areas of the layer to draw again
  std::vector<std::size_t> coverers_;   // scratch: still items covering half the screen or more
  std::uint64_t layerClear_ = 0;
  int layerCount_ = 0;
  // The base: a copy of the layer taken just before an item covering half the screen or more
  // (a popup's dimmer) went into it, and the items it holds. While they are the first items
  // of the layer, areas being mended start from it.
  SDL_Texture* base_ = nullptr;
  // Per item of the list before the one that covered the layer: what it drew, whether the
  // base holds it, and the pixels it may have painted there.
  std::vector<std::uint64_t> baseHashes_;
  std::vector<char> baseIn_;
  std::vector<SDL_Rect> baseRects_;
  SDL_Texture* ScreenTexture(int w, int h);
  // The screen pixels an item may paint, from its box, motion, turn and clip (a text's
  // with room for overflowing its box, an effect's where its parts fly).
  SDL_Rect Bounds(const engine::DrawItem& item, const Frame& f);
  // Narrows the pixels item i may paint to where it painted as drawn now (a picture's ink, a
  // text's rendering), and notes whether it went at its picture's own size.
  void Painted(const engine::DrawItem& item, std::size_t i, const Frame& f, SDL_Rect painted, bool atOwnSize);
  // The whole pixels covering a masked item's mask, in SDL's rows.
  static SDL_Rect MaskRect(const engine::DrawItem& item, const Frame& f);
  // An effect item as the particle painter draws it.
  static ParticleShot Shot(const engine::DrawItem& item, const Frame& f);
  // Whether the item, cut by a clip rectangle, paints there what it paints there uncut.
  bool CutsCleanly(const engine::DrawItem& item, std::size_t i, const Frame& f) const;
  // Draws the layer again in the dirty_ areas, from the base where it serves.
  void Mend(const engine::DrawList& list, const Frame& f);
  // Draws `target` again in the `dirty` areas (merged and grown in place): each starts from
  // the base or the clear colour, then the chosen items from `from` to `to` that reach into
  // it, clipped to it.
  void MendInto(SDL_Texture* target, std::vector<SDL_Rect>& dirty, std::size_t from, std::size_t to, bool fromBase,
                const engine::DrawList& list, const Frame& f);
  // Where the layer's items over the base begin (0: the base does not serve), after mending
  // the base where a few of the items it stands for changed.
  std::size_t BaseServes(const engine::DrawList& list, const Frame& f);
  // Whether the pixels cover half the screen or more.
  static bool Covers(const SDL_Rect& r, const Frame& f);
  // Draws the items from `from` on whose mark is `want`, in list order.
  void DrawMarked(const engine::DrawList& list, const std::vector<char>& marks, bool want, std::size_t from,
                  const Frame& f);
  void CountLayerItems(const engine::DrawList& list, const Frame& f);
  // The clip rectangle every draw keeps within while an area of the layer is mended.
  bool mending_ = false;
  SDL_Rect mendArea_{};
};

}  // namespace jollop::frontend
