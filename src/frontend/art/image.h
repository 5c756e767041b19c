// A plain RGBA image: 8 bits per channel, straight (not premultiplied) alpha, rows top to
// bottom. This is what the art library hands to a renderer or an image writer.
#pragma once

#include <cstdint>
#include <vector>

namespace jollop::frontend::art {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, R G B A

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* At(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Draws `src` over `dst` with its top-left corner at (x, y) (source-over, clipped).
void Blit(Image& dst, const Image& src, int x, int y);

}  // namespace jollop::frontend::art
