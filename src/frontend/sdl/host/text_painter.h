#pragma once
// Text with SDL2_ttf. Latin and Cyrillic use DejaVu Sans; a text with any Chinese, Japanese
// or Korean character uses Noto Sans CJK (its Latin glyphs match well enough), one with Thai
// characters Loma. Each distinct
// text, size and wrap width is rendered once to a texture and kept while it is drawn; a
// texture unused for a few seconds of frames is released.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "frontend/sdl/host/texture_atlas.h"

namespace jollop::frontend {

struct FontFiles {
  std::string latin;  // DejaVu Sans Bold (or Book)
  std::string cjk;    // Noto Sans CJK collection
  int cjkIndex = 0;   // face of the collection to use (Simplified Chinese)
  std::string thai;   // Loma (TLWG) Bold or Book
};

// Asks fontconfig for the fonts (Debian's font packages: DejaVu Sans, Noto Sans CJK, Loma).
FontFiles FindFontFiles();
// Whether the UTF-8 text holds a character of the CJK blocks.
bool NeedsCjkFont(std::string_view utf8);
// Whether the UTF-8 text holds a Thai character.
bool NeedsThaiFont(std::string_view utf8);

class TextPainter {
 public:
  TextPainter(SDL_Renderer* renderer, FontFiles fonts = FindFontFiles());
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Draws `text` inside the rectangle (SDL pixels, y down) with the given alignment 0..8
  // (row-major from upper-left), wrapping at the rectangle's width, rotated about its centre.
  // Returns the pixels it may have painted (empty when none) and whether it went as a plain
  // copy of a rendering at its own size.
  struct Drawn {
    SDL_Rect area{};
    bool atOwnSize = false;
  };
  Drawn Draw(std::string_view text, float fontPixels, int alignment, SDL_FRect rect, float rotationDeg,
             engine::Color color);
  // Where Draw would paint `text` now (as Draw takes it), when that is known: a rendering at
  // its size is there, or none at any size (it is made now, as Draw would make it). Unknown
  // while Draw may scale a rendering of another size.
  std::optional<SDL_Rect> Area(std::string_view text, float fontPixels, int alignment, SDL_FRect rect,
                               float rotationDeg);
  // Renders `text` as Draw would at this size, alignment and wrap width, and keeps it
  // (however long it goes undrawn) until Unpin.
  void Prepare(std::string_view text, float fontPixels, int alignment, float wrapWidth);
  // Lets the renderings Prepare made go as unused ones do.
  void Unpin();
  // The unwrapped size in pixels of `text` at a font of `fontPixels` (zero without fonts).
  engine::Vec2 Measure(std::string_view text, float fontPixels);
  // Where unturned texts go instead of a copy each: the texture, the text's pixels in it, the
  // screen rectangle and the tint.
  using QuadSink = std::function<void(SDL_Texture*, const SDL_Rect&, SDL_FRect, SDL_Color)>;
  // Renderings made from now on go into atlas pages of their own, and unturned texts to the
  // sink (the accelerated renderer's runs of quads); turned ones are still copied.
  void UseAtlas(QuadSink sink);
  // Texts drawn by a copy of their own (not through the sink) since the last call.
  int TakeCopies() { return std::exchange(copies_, 0); }
  // Call once per frame: releases texts not drawn for a while.
  void EndFrame();
  bool hasFonts() const { return !fonts_.latin.empty() || !fonts_.cjk.empty(); }
  std::size_t cachedTexts() const;  // renderings held
  std::size_t renderCount() const { return renders_; }  // texts rendered by the font so far

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    SDL_Rect rect{};               // the text's pixels in the texture
    TextureAtlas::Region region;   // its place in an atlas page, if there
    int width = 0, height = 0;
    int pixels = 0, wrap = 0;  // the font size and wrap width it was made at
    std::uint64_t lastUsed = 0;
    bool pinned = false;  // prepared ahead: kept while unused
  };
  // The renderings of one text (and column alignment) at the sizes it has been drawn at,
  // and the size last asked for with the frames it has held.
  struct Text {
    std::vector<Entry> sizes;
    int askedPixels = 0, askedWrap = 0, askedFrames = 0;
    std::uint64_t askedFrame = 0;
  };
  // Frames a size must hold before the text is made at it; until then a text whose size keeps
  // changing (a popup's pop-in, a pulsing label) is drawn scaled from a near rendering.
  static constexpr int kSteadyFrames = 4;
  static constexpr std::size_t kSizesPerText = 6;
  Entry Make(std::string_view text, int face, int pixels, int wrap, int column);
  // The renderings of a text in a column, by the key Draw files them under.
  Text& TextsOf(std::string_view text, int column);
  // Makes room for one more rendering: the least recently used unpinned one goes.
  void MakeRoom(Text& t);
  void Drop(Entry& e);
  // face: 0 Latin and Cyrillic, 1 CJK, 2 Thai.
  TTF_Font* Font(int face, int pixels);

  SDL_Renderer* renderer_;
  FontFiles fonts_;
  std::map<std::pair<int, int>, TTF_Font*> fontCache_;
  std::unordered_map<std::string, Text> texts_;  // "column|text" -> its renderings
  std::uint64_t frame_ = 0;
  std::size_t renders_ = 0;
  bool warned_ = false;
  bool ttfReady_ = false;
  std::unique_ptr<TextureAtlas> atlas_;
  QuadSink sink_;
  int copies_ = 0;
};

}  // namespace jollop::frontend
