/*
 * Composites one straight-alpha image over another, visiting only the pixels where the two
 * overlap.
 */
#include "frontend/art/image.h"

#include <algorithm>

namespace jollop::frontend::art {

void Blit(Image& dst, const Image& src, int x, int y) {
  // With x = -3 the loop starts at destination column 0 and reads source column 3.
  const int x0 = std::max(0, x);
  const int y0 = std::max(0, y);
  const int x1 = std::min(dst.width, x + src.width);
  const int y1 = std::min(dst.height, y + src.height);
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      const std::uint8_t* s = src.At(px - x, py - y);
      std::uint8_t* d = dst.At(px, py);
      const float sa = s[3] / 255.0F;
      const float da = d[3] / 255.0F;
      const float oa = sa + da * (1.0F - sa);
      // Both pixels are fully transparent, so there is no colour to mix and the division below
      // would be by zero.
      if (oa <= 0.0F) continue;
      for (int c = 0; c < 3; ++c) {
        const float v = (s[c] * sa + d[c] * da * (1.0F - sa)) / oa;
        d[c] = static_cast<std::uint8_t>(std::clamp(v + 0.5F, 0.0F, 255.0F));
      }
      d[3] = static_cast<std::uint8_t>(std::clamp(oa * 255.0F + 0.5F, 0.0F, 255.0F));
    }
  }
}

}  // namespace jollop::frontend::art
