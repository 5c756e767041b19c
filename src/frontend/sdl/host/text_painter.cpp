/*
 * Picks a Latin, Chinese or Thai font for each text, renders the text in white once per size and
 * wrap width, and draws it tinted, placed and turned in its box. The renderings stay cached per
 * text and column, on an atlas when one is in use and otherwise as textures of their own.
 * Preparing or asking for an area ahead fills the same cache that drawing reads, so all of them
 * must round size and width alike. The frame counter ties it together: it tells a steady size from
 * a moving one and ages out what is no longer used. EndFrame therefore has to run once per frame,
 * after the drawing.
 */
#include "frontend/sdl/host/text_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "engine/render/text_fit.h"
#include "platform/log.h"

namespace jollop::frontend {
namespace {

constexpr std::uint64_t kKeepFrames = 180;  // about three seconds at 60 frames per second

// The file (and face index) fontconfig gives for `pattern`, when the font it picks holds
// `sample`, a character of the script the font is wanted for: fontconfig always answers
// with some font, and a Latin one is no use for Thai.
struct Match {
  // Stays empty when no suitable font was found, which callers take as "no font for this script".
  std::string file;
  int index = 0;
};

// fontconfig wants the substitutions from the configuration and then the defaults applied to a
// pattern before it is matched, so both calls come before FcFontMatch.
Match FindFont(FcConfig* config, const char* pattern, FcChar32 sample) {
  Match m;
  FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!want) return m;
  FcConfigSubstitute(config, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  if (FcPattern* got = FcFontMatch(config, want, &result)) {
    FcChar8* file = nullptr;
    FcCharSet* chars = nullptr;
    int index = 0;
    if (FcPatternGetString(got, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(got, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, sample)) {
      // The string and the character set belong to `got`, so the path is copied here before the
      // pattern is destroyed, and neither is freed on its own.
      m.file = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(got, FC_INDEX, 0, &index) == FcResultMatch) m.index = index;
    }
    FcPatternDestroy(got);
  }
  FcPatternDestroy(want);
  return m;
}

}  // namespace

// Each script is looked up with a character of its own as the sample. Only the CJK match keeps its
// face index; Font opens the other two files at index 0.
FontFiles FindFontFiles() {
  FontFiles f;
  // A configuration of our own, freed when done: nothing of fontconfig stays behind.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    platform::LogWarning("fontconfig did not start; no fonts");
    return f;
  }
  f.latin = FindFont(config, "DejaVu Sans:bold", 'A').file;
  // Simplified Chinese: fontconfig gives the SC face's index in the collection.
  const Match cjk = FindFont(config, "Noto Sans CJK SC:bold:lang=zh-cn", 0x4E2D);
  f.cjk = cjk.file;
  f.cjkIndex = cjk.index;
  f.thai = FindFont(config, "Loma:bold:lang=th", 0x0E01).file;
  FcConfigDestroy(config);
  return f;
}

// E0 occurs in valid UTF-8 only as a first byte, so going byte by byte cannot mistake the middle
// of another character for Thai. U+0E01, for one, is E0 B8 81.
bool NeedsThaiFont(std::string_view s) {
  // U+0E00..U+0E7F is E0 B8 80 .. E0 B9 BF in UTF-8.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xE0 &&
        (static_cast<unsigned char>(s[i + 1]) == 0xB8 || static_cast<unsigned char>(s[i + 1]) == 0xB9))
      return true;
  return false;
}

// Decodes just enough UTF-8 to compare code points with the ranges below: E4 B8 AD gives 4 << 12 |
// 38 << 6 | 2D in hex, which is U+4E2D, and the text needs the CJK font.
bool NeedsCjkFont(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = c;
    // Starting at 1 means a stray byte still moves the scan on, so the loop ends on malformed text
    // too.
    int len = 1;
    if (c >= 0xF0 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      len = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      len = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      len = 2;
    }
    // CJK radicals, kana, ideographs, Hangul, full-width forms and the supplementary ideographs.
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF))
      return true;
    i += static_cast<std::size_t>(len);
  }
  return false;
}

TextPainter::TextPainter(SDL_Renderer* renderer, FontFiles fonts) : renderer_(renderer), fonts_(std::move(fonts)) {
  // TTF_Init counts its callers; the destructor's TTF_Quit balances this one.
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) {
    platform::LogWarning(std::string("Text is off: ") + TTF_GetError());
    // With no files to open, Font returns null for every face, so SDL_ttf is not asked for a font
    // after it failed to start.
    fonts_ = {};
  }
  if (fonts_.latin.empty()) platform::LogWarning("No DejaVu Sans font found; Latin text is drawn with the CJK font or not at all");
  if (fonts_.cjk.empty()) platform::LogWarning("No Noto Sans CJK font found; Chinese text is not drawn");
}

// Order matters: the textures go while the atlas and the renderer still exist, so the painter must
// be destroyed before its renderer, and the fonts are closed before TTF_Quit. The null test is for
// fonts that failed to open, which are cached as well.
TextPainter::~TextPainter() {
  for (auto& [key, t] : texts_)
    for (Entry& e : t.sizes) Drop(e);
  for (auto& [key, font] : fontCache_)
    if (font) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

// Faces are 0 Latin, 1 CJK and 2 Thai. The order of the three fallbacks lets Thai end at CJK when
// Latin is missing too; with both Latin and CJK missing, face 0 goes to 1 and back to 0, and the
// empty file gives null.
TTF_Font* TextPainter::Font(int face, int pixels) {
  if (face == 2 && fonts_.thai.empty()) face = 0;
  if (face == 0 && fonts_.latin.empty()) face = 1;
  if (face == 1 && fonts_.cjk.empty()) face = 0;
  const bool cjk = face == 1;
  const std::string& file = face == 2 ? fonts_.thai : cjk ? fonts_.cjk : fonts_.latin;
  if (file.empty()) return nullptr;
  // The key is made after the fallbacks, so faces that end at the same font share one open font
  // per size.
  auto key = std::make_pair(face, pixels);
  if (auto it = fontCache_.find(key); it != fontCache_.end()) return it->second;
  // At 72 dots per inch a point is a pixel.
  TTF_Font* font = TTF_OpenFontIndex(file.c_str(), pixels, cjk ? fonts_.cjkIndex : 0);
  if (!font && !warned_) {
    platform::LogWarning("Cannot open font " + file + ": " + TTF_GetError());
    warned_ = true;
  }
  // A failure is stored as null too, so a bad file is not tried again for the same size on every
  // call.
  fontCache_[key] = font;
  return font;
}

engine::Vec2 TextPainter::Measure(std::string_view text, float fontPixels) {
  const int pixels = std::clamp(static_cast<int>(std::lround(fontPixels)), 4, 400);
  // One face serves the whole text, and CJK wins over Thai when both occur.
  const int face = NeedsCjkFont(text) ? 1 : NeedsThaiFont(text) ? 2 : 0;
  TTF_Font* font = Font(face, pixels);
  if (!font) return {0, 0};
  int w = 0, h = 0;
  const std::string s(text);
  if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return {0, 0};
  // The font's size is in whole pixels: scale back to the size asked for.
  const float k = fontPixels / static_cast<float>(pixels);
  return {static_cast<float>(w) * k, static_cast<float>(h) * k};
}

// Counts renderings, not distinct strings: a text held at three sizes counts as three.
std::size_t TextPainter::cachedTexts() const {
  std::size_t n = 0;
  for (const auto& [key, t] : texts_) n += t.sizes.size();
  return n;
}

// Renders one size of a text. The entry comes back without a texture when the font or the
// rendering fails; callers store it all the same, so the failure is not repeated each frame while
// it is cached.
TextPainter::Entry TextPainter::Make(std::string_view text, int face, int pixels, int wrap, int column) {
  Entry e;
  e.pixels = pixels;
  e.wrap = wrap;
  ++renders_;
  TTF_Font* font = Font(face, pixels);
  if (!font) return e;
  // The font object is shared by all texts of this face and size, so the alignment has to be set
  // again before each rendering.
  TTF_SetFontWrappedAlign(font, column == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                : column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                              : TTF_WRAPPED_ALIGN_RIGHT);
  // Wrapped here as the best-fit rule measures it (between words, never inside one);
  // SDL_ttf then only breaks at the newlines.
  std::string s;
  for (std::string_view line : engine::WrapLines(text, static_cast<float>(pixels), static_cast<float>(wrap),
                                                  [this](std::string_view l, float px) { return Measure(l, px); })) {
    if (!s.empty()) s += '\n';
    s.append(line);
  }
  // White, so that the colour and alpha modulation at drawing time can give any colour from the
  // one rendering. The wrap length 0 leaves only the newlines as breaks.
  SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(font, s.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (surf) {
    e.width = surf->w;
    e.height = surf->h;
    e.rect = {0, 0, surf->w, surf->h};
    // The atlas takes pixels as R, G, B, A bytes, hence the conversion. When it fails or the atlas
    // gives no place, the text falls through to a texture of its own, and `rect` still covers the
    // whole surface.
    if (atlas_) {
      if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0)) {
        e.region = atlas_->Place(rgba->pixels, rgba->pitch, rgba->w, rgba->h);
        SDL_FreeSurface(rgba);
      }
      if (e.region.texture) {
        e.texture = e.region.texture;
        e.rect = e.region.rect;
      }
    }
    if (!e.texture) {
      e.texture = SDL_CreateTextureFromSurface(renderer_, surf);
      if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_FreeSurface(surf);
  }
  return e;
}

// The column is part of the key because the alignment of several lines is baked into the
// rendering: the same words aligned left and centred are two sets of pixels.
TextPainter::Text& TextPainter::TextsOf(std::string_view text, int column) {
  std::string key = std::to_string(column) + '|';
  key.append(text);
  return texts_[key];
}

// The region is tested first because `texture` is set in both cases: an atlas page is shared with
// other texts and only the region is given back, while a texture of its own is destroyed. The
// entry itself stays in its list for the caller to erase.
void TextPainter::Drop(Entry& e) {
  if (e.region.texture) {
    if (atlas_) atlas_->Release(e.region);
  } else if (e.texture) {
    SDL_DestroyTexture(e.texture);
  }
  e.texture = nullptr;
  e.region = {};
}

// Texts rendered before the first call keep their own textures; later ones try the atlas. Calling
// again only replaces the sink.
void TextPainter::UseAtlas(QuadSink sink) {
  if (!atlas_) atlas_ = std::make_unique<TextureAtlas>(renderer_, 2);
  sink_ = std::move(sink);
}

// Removes at most the least recently used unpinned size. Erasing shifts the entries, so callers
// take pointers into `sizes` only afterwards.
void TextPainter::MakeRoom(Text& t) {
  if (t.sizes.size() < kSizesPerText) return;
  auto oldest = t.sizes.end();
  for (auto it = t.sizes.begin(); it != t.sizes.end(); ++it)
    if (!it->pinned && (oldest == t.sizes.end() || it->lastUsed < oldest->lastUsed)) oldest = it;
  if (oldest == t.sizes.end()) return;  // all pinned: one more is kept
  Drop(*oldest);
  t.sizes.erase(oldest);
}

// Renders ahead of drawing and pins the result against MakeRoom and EndFrame until Unpin.
// `wrapWidth` has to be the width of the box later given to Draw, or Draw will look for another
// entry.
void TextPainter::Prepare(std::string_view text, float fontPixels, int alignment, float wrapWidth) {
  // Written as a negated comparison so that a NaN size is turned away too.
  if (text.empty() || !(fontPixels >= 1)) return;
  const int pixels = std::clamp(static_cast<int>(std::lround(fontPixels)), 4, 400);
  const int face = NeedsCjkFont(text) ? 1 : NeedsThaiFont(text) ? 2 : 0;
  const int column = std::clamp(alignment, 0, 8) % 3;
  const int wrap = std::max(0, static_cast<int>(std::lround(wrapWidth)));
  Text& t = TextsOf(text, column);
  for (Entry& e : t.sizes)
    if (e.pixels == pixels && e.wrap == wrap) {
      e.pinned = true;
      return;
    }
  MakeRoom(t);
  t.sizes.push_back(Make(text, face, pixels, wrap, column));
  t.sizes.back().lastUsed = frame_;
  t.sizes.back().pinned = true;
}

// Frees nothing itself: a size unused for longer than kKeepFrames goes at the next EndFrame,
// others as they age.
void TextPainter::Unpin() {
  for (auto& [key, t] : texts_)
    for (Entry& e : t.sizes) e.pinned = false;
}

namespace {
// Whole pixels covering `dst` turned by `degrees` (clockwise on screen) about `pivot` (from
// its corner), with a pixel to spare for sampling.
SDL_Rect Covering(SDL_FRect dst, SDL_FPoint pivot, float degrees) {
  const float rad = degrees * 3.14159265f / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
  const float px = dst.x + pivot.x, py = dst.y + pivot.y;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (float x : {dst.x - px, dst.x + dst.w - px})
    for (float y : {dst.y - py, dst.y + dst.h - py}) {
      const float tx = px + x * cs - y * sn, ty = py + x * sn + y * cs;
      x0 = std::min(x0, tx);
      x1 = std::max(x1, tx);
      y0 = std::min(y0, ty);
      y1 = std::max(y1, ty);
    }
  const int l = static_cast<int>(std::floor(x0)) - 1, t = static_cast<int>(std::floor(y0)) - 1;
  return {l, t, static_cast<int>(std::ceil(x1)) + 1 - l, static_cast<int>(std::ceil(y1)) + 1 - t};
}
// The rendering a text asks for: its whole font pixels, face, the alignment's column and row,
// and the width it wraps at.
struct Ask {
  int pixels, face, column, row, wrap;
};
// Alignment counts the nine positions row by row: 5 is column 2, row 1, the right edge at middle
// height. Values outside 0 to 8 are clamped.
Ask Asked(std::string_view text, float fontPixels, int alignment, SDL_FRect rect) {
  alignment = std::clamp(alignment, 0, 8);
  return {std::clamp(static_cast<int>(std::lround(fontPixels)), 4, 400),
          NeedsCjkFont(text) ? 1 : NeedsThaiFont(text) ? 2 : 0, alignment % 3, alignment / 3,
          std::max(0, static_cast<int>(std::lround(rect.w)))};
}
// Where a rendering w x h goes in `rect` at the alignment's column and row.
SDL_FRect Placed(float w, float h, int column, int row, SDL_FRect rect) {
  SDL_FRect dst{0, 0, w, h};
  dst.x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.w - w) / 2 : rect.x + rect.w - w;
  dst.y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.h - h) / 2 : rect.y + rect.h - h;
  return dst;
}
}  // namespace

// Tells ahead of time where Draw will paint. An empty rectangle means it paints nothing; no value
// means it cannot be told yet, because Draw may pick another size.
std::optional<SDL_Rect> TextPainter::Area(std::string_view text, float fontPixels, int alignment, SDL_FRect rect,
                                          float rotationDeg) {
  if (text.empty() || !(fontPixels >= 1)) return SDL_Rect{};
  const auto [pixels, face, column, row, wrap] = Asked(text, fontPixels, alignment, rect);
  Text& t = TextsOf(text, column);
  Entry* found = nullptr;
  for (Entry& c : t.sizes)
    if (c.pixels == pixels && c.wrap == wrap) found = &c;
  if (!found) {
    // With other sizes there, Draw may scale one of them.
    if (!t.sizes.empty()) return std::nullopt;
    // Draw would make it now: made here, it is found there.
    t.sizes.push_back(Make(text, face, pixels, wrap, column));
    found = &t.sizes.back();
  }
  // Counts as a use, so the rendering is not aged out between this call and the drawing.
  found->lastUsed = frame_;
  if (!found->texture) return SDL_Rect{};
  const SDL_FRect dst = Placed(static_cast<float>(found->width), static_cast<float>(found->height), column, row, rect);
  // The threshold and the rounding have to stay the same as in Draw, or the area would differ from
  // the pixels painted.
  if (std::abs(rotationDeg) < 0.01f)
    return SDL_Rect{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)), found->width, found->height};
  return Covering(dst, {rect.x + rect.w / 2 - dst.x, rect.y + rect.h / 2 - dst.y}, rotationDeg);
}

TextPainter::Drawn TextPainter::Draw(std::string_view text, float fontPixels, int alignment, SDL_FRect rect,
                                     float rotationDeg, engine::Color color) {
  if (text.empty() || !(fontPixels >= 1) || color.a <= 0) return {};
  const auto [pixels, face, column, row, wrap] = Asked(text, fontPixels, alignment, rect);
  Text& t = TextsOf(text, column);
  // Counts frames in a row that ask for the same size and wrap. Only the first Draw of a text in a
  // frame counts, and a frame without one starts the count again at 1.
  if (t.askedFrame != frame_) {
    const bool same = t.askedPixels == pixels && t.askedWrap == wrap && t.askedFrame + 1 == frame_;
    t.askedFrames = same ? t.askedFrames + 1 : 1;
    t.askedPixels = pixels;
    t.askedWrap = wrap;
    t.askedFrame = frame_;
  }
  Entry* found = nullptr;
  for (Entry& c : t.sizes)
    if (c.pixels == pixels && c.wrap == wrap) found = &c;
  float scale = 1;
  // A text that grows every frame would otherwise be rendered anew every frame. Once the request
  // has held for kSteadyFrames frames, this is skipped and the exact size is made. A change of
  // wrap width alone comes here as well: the scale is then 1 and the old line breaks show until
  // the width settles.
  if (!found && !t.sizes.empty() && t.askedFrames < kSteadyFrames) {
    // The size is on the move: the nearest rendering within a factor of two, scaled.
    float best = 0;
    for (Entry& c : t.sizes) {
      const float k = static_cast<float>(pixels) / static_cast<float>(c.pixels);
      if (k < 0.5f || k > 2.0f || !c.texture) continue;
      // The logarithm makes half and double equally far. For 30 pixels with 20 and 40 cached, the
      // scales 1.5 and 0.75 score about 0.41 and 0.29, so 40 is used. From 20 alone, 41 is beyond
      // a factor of two and gets its own rendering.
      const float score = std::abs(std::log(k));
      if (!found || score < best) {
        found = &c;
        best = score;
        scale = k;
      }
    }
  }
  if (!found) {
    // Room is made before the push, and `found` is taken after it, since both may move the
    // entries.
    MakeRoom(t);
    t.sizes.push_back(Make(text, face, pixels, wrap, column));
    found = &t.sizes.back();
  }
  Entry& e = *found;
  // A rendering used scaled counts as used too, so the source of an animation stays cached while
  // it runs.
  e.lastUsed = frame_;
  if (!e.texture) return {};
  if (scale != 1) {
    const SDL_FRect dst = Placed(static_cast<float>(e.width) * scale, static_cast<float>(e.height) * scale, column, row, rect);
    // Clamps first, so an out-of-range colour cannot wrap around; 0.5 becomes 128.
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const SDL_FPoint pivot{rect.x + rect.w / 2 - dst.x, rect.y + rect.h / 2 - dst.y};
    const Drawn drawn{Covering(dst, pivot, rotationDeg), false};
    // A scaled text keeps its fractional position, unlike the whole-pixel copy below, and reports
    // false for a plain copy. Turned text bypasses the sink, so a sink that gathers quads must
    // have sent them before it to keep the drawing order.
    if (sink_ && std::abs(rotationDeg) < 0.01f) {
      sink_(e.texture, e.rect, dst, {byte(color.r), byte(color.g), byte(color.b), byte(color.a)});
      return drawn;
    }
    SDL_SetTextureColorMod(e.texture, byte(color.r), byte(color.g), byte(color.b));
    SDL_SetTextureAlphaMod(e.texture, byte(color.a));
    SDL_RenderCopyExF(renderer_, e.texture, &e.rect, &dst, -rotationDeg, &pivot, SDL_FLIP_NONE);
    ++copies_;
    return drawn;
  }
  const SDL_FRect dst = Placed(static_cast<float>(e.width), static_cast<float>(e.height), column, row, rect);
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  if (std::abs(rotationDeg) < 0.01f) {
    // Unturned text goes to whole pixels at its own size: a plain copy, nothing stretched.
    const SDL_Rect whole{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)), e.width, e.height};
    if (sink_) {
      sink_(e.texture, e.rect,
            {static_cast<float>(whole.x), static_cast<float>(whole.y), static_cast<float>(whole.w), static_cast<float>(whole.h)},
            {byte(color.r), byte(color.g), byte(color.b), byte(color.a)});
      // True marks a plain copy at the rendering's own size. Text handed to the sink is not
      // counted in `copies_`.
      return {whole, true};
    }
    SDL_SetTextureColorMod(e.texture, byte(color.r), byte(color.g), byte(color.b));
    SDL_SetTextureAlphaMod(e.texture, byte(color.a));
    SDL_RenderCopy(renderer_, e.texture, &e.rect, &whole);
    ++copies_;
    return {whole, true};
  }
  SDL_SetTextureColorMod(e.texture, byte(color.r), byte(color.g), byte(color.b));
  SDL_SetTextureAlphaMod(e.texture, byte(color.a));
  // Rotate about the centre of the box, not of the text.
  const SDL_FPoint pivot{rect.x + rect.w / 2 - dst.x, rect.y + rect.h / 2 - dst.y};
  SDL_RenderCopyExF(renderer_, e.texture, &e.rect, &dst, -rotationDeg, &pivot, SDL_FLIP_NONE);
  ++copies_;
  return {Covering(dst, pivot, rotationDeg), false};
}

// Advances the frame that Draw and the ageing compare with. A size last used in frame 100 survives
// while the counter is at most 280 and is dropped at 281, unless it is pinned.
void TextPainter::EndFrame() {
  ++frame_;
  for (auto it = texts_.begin(); it != texts_.end();) {
    std::vector<Entry>& sizes = it->second.sizes;
    for (auto e = sizes.begin(); e != sizes.end();) {
      if (e->pinned || frame_ - e->lastUsed <= kKeepFrames) {
        ++e;
        continue;
      }
      Drop(*e);
      e = sizes.erase(e);
    }
    // The text outlives its last size for as long as it was asked for recently, which keeps its
    // count of steady frames.
    if (it->second.sizes.empty() && frame_ - it->second.askedFrame > kKeepFrames)
      it = texts_.erase(it);
    else
      ++it;
  }
}

}  // namespace jollop::frontend
