#include "engine/render/text_fit.h"

#include <algorithm>
#include <cmath>

namespace jollop::engine {

Vec2 EstimateTextSize(std::string_view line, float fontPixels) {
  int glyphs = 0;
  for (unsigned char c : line) glyphs += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
  return {0.6f * fontPixels * static_cast<float>(glyphs), 1.2f * fontPixels};
}

Vec2 WrappedTextSize(std::string_view text, float fontPixels, float width, const TextMeasure& measure) {
  const TextMeasure& m = measure ? measure : TextMeasure(EstimateTextSize);
  float widest = 0, height = 0;
  auto addLine = [&](std::string_view line) {
    const Vec2 s = m(line, fontPixels);
    widest = std::max(widest, s.x);
    height += s.y > 0 ? s.y : m(" ", fontPixels).y;
  };
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view paragraph = text.substr(start, end - start);
    if (width <= 0 || m(paragraph, fontPixels).x <= width) {
      addLine(paragraph);
    } else {
      // Greedy: take words while the line still fits.
      std::size_t lineStart = 0, lineEnd = 0, pos = 0;
      while (pos <= paragraph.size()) {
        std::size_t wordEnd = std::min(paragraph.find(' ', pos), paragraph.size());
        const std::string_view candidate = paragraph.substr(lineStart, wordEnd - lineStart);
        if (lineEnd > lineStart && m(candidate, fontPixels).x > width) {
          addLine(paragraph.substr(lineStart, lineEnd - lineStart));
          lineStart = pos;
        }
        lineEnd = wordEnd;
        pos = wordEnd + 1;
      }
      addLine(paragraph.substr(lineStart, lineEnd - lineStart));
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  return {widest, height};
}

float BestFitFontSize(std::string_view text, float fontPixels, float minPixels, Vec2 box, const TextMeasure& measure) {
  if (text.empty() || box.x <= 0 || box.y <= 0 || !(fontPixels > 0)) return fontPixels;
  auto fits = [&](float px) {
    const Vec2 s = WrappedTextSize(text, px, box.x, measure);
    return s.x <= box.x + 0.5f && s.y <= box.y + 0.5f;
  };
  if (fits(fontPixels)) return fontPixels;
  const float lowest = std::max(1.0f, std::floor(std::min(minPixels, fontPixels)));
  // Wrapped size grows with the font: search the whole sizes for the largest that fits.
  int lo = static_cast<int>(lowest), hi = static_cast<int>(std::ceil(fontPixels)) - 1;
  if (!fits(static_cast<float>(lo))) return lowest;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (fits(static_cast<float>(mid))) lo = mid; else hi = mid - 1;
  }
  return static_cast<float>(lo);
}

float BestFitCache::FontSize(std::string_view text, float fontPixels, float minPixels, Vec2 box) {
  // Screens hold a few dozen best-fit texts; a cache past a few hundred entries is a text that
  // keeps changing (a counter), and starting again costs one measure per entry.
  constexpr std::size_t kMaxEntries = 512;
  std::string key(text);
  for (float v : {fontPixels, minPixels, box.x, box.y}) key.append(reinterpret_cast<const char*>(&v), sizeof v);
  if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
  if (sizes_.size() >= kMaxEntries) sizes_.clear();
  const float size = BestFitFontSize(text, fontPixels, minPixels, box, measure_);
  sizes_.emplace(std::move(key), size);
  return size;
}

}  // namespace jollop::engine
