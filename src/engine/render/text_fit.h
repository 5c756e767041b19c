#pragma once
// Best-fit texts: the largest font size at which a text, wrapped at its box's width, fits the
// box. Each front-end supplies its own measure, so that a text shrinks the same way whichever
// host paints it.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace jollop::engine {

// Width and line height in pixels of one unwrapped line of text at a font size.
using TextMeasure = std::function<Vec2(std::string_view line, float fontPixels)>;

// A measure without fonts: an average glyph is 0.6 em wide and a line 1.2 em tall.
Vec2 EstimateTextSize(std::string_view line, float fontPixels);

// The lines of `text` wrapped at `width`, as every painter wraps it: at newlines, at spaces
// and beside Chinese, Japanese or Korean characters (never before closing punctuation), and
// never inside a word: a word wider than the box stays whole on its own line. The lines are
// views into `text`, without the spaces they were broken at. A width of 0 or less breaks at
// newlines only.
std::vector<std::string_view> WrapLines(std::string_view text, float fontPixels, float width, const TextMeasure& measure);

// The width and height of `text` wrapped at `width` as the painters wrap it (WrapLines).
Vec2 WrappedTextSize(std::string_view text, float fontPixels, float width, const TextMeasure& measure);

// The largest whole-pixel size from `fontPixels` down to `minPixels` at which the wrapped text
// fits `box`; `minPixels` when none fits, `fontPixels` for an empty text or a box without area.
float BestFitFontSize(std::string_view text, float fontPixels, float minPixels, Vec2 box, const TextMeasure& measure);

// Remembers fitted sizes, so that a text drawn every frame is measured only when its words,
// size or box change. One per renderer (the measure belongs to its host's fonts).
class BestFitCache {
 public:
  explicit BestFitCache(TextMeasure measure) : measure_(std::move(measure)) {}
  float FontSize(std::string_view text, float fontPixels, float minPixels, Vec2 box);

 private:
  TextMeasure measure_;
  std::unordered_map<std::string, float> sizes_;
};

}  // namespace jollop::engine
