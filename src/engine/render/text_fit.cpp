#include "engine/render/text_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace jollop::engine {

Vec2 EstimateTextSize(std::string_view line, float fontPixels) {
  int glyphs = 0;
  for (unsigned char c : line) glyphs += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
  return {0.6f * fontPixels * static_cast<float>(glyphs), 1.2f * fontPixels};
}

namespace {

// The code point at `i` of UTF-8 text and its length in bytes (a stray byte is its own).
std::uint32_t CodePointAt(std::string_view s, std::size_t i, std::size_t& length) {
  const auto c = static_cast<unsigned char>(s[i]);
  auto tail = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k]) & 0x3Fu); };
  if (c >= 0xF0 && i + 3 < s.size()) { length = 4; return ((c & 0x07u) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3); }
  if (c >= 0xE0 && i + 2 < s.size()) { length = 3; return ((c & 0x0Fu) << 12) | (tail(1) << 6) | tail(2); }
  if (c >= 0xC0 && i + 1 < s.size()) { length = 2; return ((c & 0x1Fu) << 6) | tail(1); }
  length = 1;
  return c;
}

// Scripts written without spaces between words, whose lines may end beside any character.
bool BreaksAnywhere(std::uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Punctuation that never starts a line (it stays with the character before it) or never
// ends one (it stays with the character after it).
bool NeverStartsALine(std::uint32_t cp) {
  switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF1A: case 0xFF1B:
    case 0xFF09: case 0x300D: case 0x300F: case 0x3011: case 0x2026: case 0x00BB: case '!': case '?': case '.':
    case ',': case ':': case ';': case ')': case '%': case 0x00A0:
      return true;
    default:
      return false;
  }
}
bool NeverEndsALine(std::uint32_t cp) {
  return cp == 0xFF08 || cp == 0x300C || cp == 0x300E || cp == 0x3010 || cp == 0x00AB || cp == '(' || cp == 0x00A0;
}

// A place a line may end: the line is [.., end) and the next starts at `next`.
struct Break {
  std::size_t end, next;
};

std::vector<Break> BreaksOf(std::string_view p) {
  std::vector<Break> breaks;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < p.size();) {
    if (p[i] == ' ') {
      std::size_t next = i;
      while (next < p.size() && p[next] == ' ') ++next;
      if (i > 0) breaks.push_back({i, next});
      i = next;
      previous = ' ';
      continue;
    }
    std::size_t length = 1;
    const std::uint32_t cp = CodePointAt(p, i, length);
    if (i > 0 && previous != ' ' && (BreaksAnywhere(cp) || BreaksAnywhere(previous)) && !NeverStartsALine(cp) &&
        !NeverEndsALine(previous))
      breaks.push_back({i, i});
    previous = cp;
    i += length;
  }
  breaks.push_back({p.size(), p.size()});
  return breaks;
}

}  // namespace

std::vector<std::string_view> WrapLines(std::string_view text, float fontPixels, float width, const TextMeasure& measure) {
  const TextMeasure& m = measure ? measure : TextMeasure(EstimateTextSize);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view paragraph = text.substr(start, end - start);
    if (width <= 0 || m(paragraph, fontPixels).x <= width) {
      lines.push_back(paragraph);
    } else {
      // Greedy: each line takes pieces up to the last break at which it still fits.
      std::size_t lineStart = 0;
      bool fitted = false;  // a break of this line was found at which it fits
      Break last{0, 0};
      for (const Break& b : BreaksOf(paragraph)) {
        if (b.end <= lineStart) continue;
        if (fitted && m(paragraph.substr(lineStart, b.end - lineStart), fontPixels).x > width) {
          lines.push_back(paragraph.substr(lineStart, last.end - lineStart));
          lineStart = last.next;
        }
        fitted = true;
        last = b;
      }
      if (lineStart < paragraph.size()) lines.push_back(paragraph.substr(lineStart));
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

Vec2 WrappedTextSize(std::string_view text, float fontPixels, float width, const TextMeasure& measure) {
  const TextMeasure& m = measure ? measure : TextMeasure(EstimateTextSize);
  float widest = 0, height = 0;
  for (std::string_view line : WrapLines(text, fontPixels, width, m)) {
    const Vec2 s = m(line, fontPixels);
    widest = std::max(widest, s.x);
    height += s.y > 0 ? s.y : m(" ", fontPixels).y;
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
