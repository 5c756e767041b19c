/*
 * Paints shapes given as signed distance functions into a float buffer with premultiplied alpha,
 * then converts it to an 8-bit straight-alpha image. Coordinates are in units of the canvas
 * height, changed by a stack of views whose top applies to each Fill. Fills blend over what is
 * already there, so their order matters.
 */
#include "frontend/art/canvas.h"

#include <algorithm>
#include <cmath>

namespace jollop::frontend::art {

// Sizes below 1 become 1, which keeps the divisions by height valid. The first view pushed is the
// base that PopView never removes, so views_.back() always exists.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      px_(static_cast<std::size_t>(width_) * height_ * 4, 0.0F) {
  views_.push_back({{0.0F, 0.0F}, 1.0F});
}

float Canvas::UnitWidth() const {
  return static_cast<float>(width_) / static_cast<float>(height_) / views_.back().scale;
}

float Canvas::Pixel() const { return 1.0F / (static_cast<float>(height_) * views_.back().scale); }

void Canvas::PushView(Vec2 offset, float scale) {
  const View& top = views_.back();
  // The offset is in the parent's units. Under offset 0.2 and scale 0.5, pushing 0.4 and 0.5 gives
  // offset 0.2 + 0.4 * 0.5 = 0.4 and scale 0.25.
  views_.push_back({top.offset + offset * top.scale, top.scale * scale});
}

void Canvas::PopView() {
  if (views_.size() > 1) views_.pop_back();
}

void Canvas::Fill(const Shape& shape, Color color, float softness) { Fill(shape, Solid(color), softness); }

void Canvas::Fill(const Shape& shape, const Paint& paint, float softness, float opacity) {
  const View& view = views_.back();
  const float unit_px = static_cast<float>(height_) * view.scale;  // pixels per local unit
  const float pixel = 1.0F / unit_px;
  // At least one pixel wide, so a hard edge is still smoothed and the box grown to hold it.
  const float ramp = std::max(softness, pixel);
  // Visit only the pixels of the (grown) bounding box.
  const Rect b = shape.bounds.Grown(ramp);
  const auto to_px = [&](float v, float off) { return (off + v * view.scale) * static_cast<float>(height_); };
  const int x0 = std::max(0, static_cast<int>(std::floor(to_px(b.x0, view.offset.x))));
  const int y0 = std::max(0, static_cast<int>(std::floor(to_px(b.y0, view.offset.y))));
  // The far edge is capped before the conversion, since a float beyond the int range has no
  // defined result. x1 and y1 are exclusive.
  const int x1 = std::min(width_, static_cast<int>(std::ceil(to_px(std::min(b.x1, 1e5F), view.offset.x))) + 1);
  const int y1 = std::min(height_, static_cast<int>(std::ceil(to_px(std::min(b.y1, 1e5F), view.offset.y))) + 1);
  const float to_unit = 1.0F / (static_cast<float>(height_) * view.scale);
  const Vec2 origin = view.offset / view.scale;
  // The inverse of to_px. With height 100, scale 0.5 and offset 0.25, pixel 50 becomes 50 * 0.02 -
  // 0.5 = 0.5, and to_px turns 0.5 back into 50.
  const auto local = [&](float px, float py) { return Vec2{px * to_unit - origin.x, py * to_unit - origin.y}; };
  // Work in tiles: one distance at a tile's centre tells whether the shape can reach any of
  // its pixels. Distances from the shape operations never overstate the true distance by
  // much (the hills' vertical distance least of all), and the margin covers that.
  constexpr int kTile = 8;
  // Half the diagonal of an 8-pixel tile is about 5.7 pixels; with the factor 1.5 and a one-pixel
  // ramp, a tile is skipped when its centre is more than about 9.5 pixels outside.
  const float tile_reach = 1.5F * (static_cast<float>(kTile) * 0.7072F * pixel) + ramp;
  for (int ty = y0; ty < y1; ty += kTile) {
    for (int tx = x0; tx < x1; tx += kTile) {
      const int ex = std::min(tx + kTile, x1);
      const int ey = std::min(ty + kTile, y1);
      if (shape(local(static_cast<float>(tx + ex) * 0.5F, static_cast<float>(ty + ey) * 0.5F)) > tile_reach) continue;
      for (int y = ty; y < ey; ++y) {
        for (int x = tx; x < ex; ++x) {
          const Vec2 p = local(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
          const float d = shape(p);
          float cover;
          if (softness > pixel) {
            cover = 1.0F - SmoothStep(-ramp * 0.5F, ramp * 0.5F, d);
          } else {
            // The distance is negative inside. A pixel centre on the edge is half covered, and one
            // half a pixel inside is covered in full.
            cover = Clamp01(0.5F - d / pixel);
          }
          if (cover <= 0.0F) continue;
          const Color c = paint(p, d);
          const float a = Clamp01(c.a * cover * opacity);
          if (a <= 0.0F) continue;
          float* o = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
          const float keep = 1.0F - a;
          // Colour is stored multiplied by alpha, so one formula serves all four channels. White
          // at a = 0.5 over opaque black gives 0.5 in each colour and alpha 0.5 + 1 * 0.5 = 1.
          o[0] = Clamp01(c.r) * a + o[0] * keep;
          o[1] = Clamp01(c.g) * a + o[1] * keep;
          o[2] = Clamp01(c.b) * a + o[2] * keep;
          o[3] = a + o[3] * keep;
        }
      }
    }
  }
}

Image Canvas::ToImage() const {
  Image img(width_, height_);
  const std::size_t n = static_cast<std::size_t>(width_) * height_;
  for (std::size_t i = 0; i < n; ++i) {
    const float a = px_[i * 4 + 3];
    std::uint8_t* o = &img.pixels[i * 4];
    if (a <= 1e-6F) continue;  // fully transparent: coloured by BleedColour below
    for (int c = 0; c < 3; ++c) {
      // Divides the alpha back out: a stored 0.25 at alpha 0.5 is a colour of 0.5, written as 128.
      // Adding 0.5 rounds to nearest.
      o[c] = static_cast<std::uint8_t>(std::clamp(px_[i * 4 + c] / a * 255.0F + 0.5F, 0.0F, 255.0F));
    }
    o[3] = static_cast<std::uint8_t>(std::clamp(a * 255.0F + 0.5F, 0.0F, 255.0F));
  }
  BleedColour(img);
  return img;
}

void Canvas::BleedColour(Image& img) {
  // Transparent pixels next to visible ones take their neighbours' average colour (alpha
  // stays 0), so a renderer that filters straight-alpha textures shows no dark fringe.
  // Two rings are enough for scaling down to half size.
  const int w = img.width;
  const int h = img.height;
  std::vector<std::uint8_t> known(static_cast<std::size_t>(w) * h);
  // Judged by the 8-bit alpha, so a pixel so faint that it rounded to 0 is recoloured too.
  for (std::size_t i = 0; i < known.size(); ++i) known[i] = img.pixels[i * 4 + 3] > 0 ? 1 : 0;
  for (int ring = 0; ring < 2; ++ring) {
    // Marks go into a copy, so pixels filled in this ring don't feed others in the same ring;
    // otherwise the scan order would smear colour right and down. The swap lets the second ring
    // build on the first.
    std::vector<std::uint8_t> next = known;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (known[i]) continue;
        int sum[3] = {0, 0, 0};
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
            if (!known[j]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += img.pixels[j * 4 + static_cast<std::size_t>(c)];
            ++n;
          }
        }
        if (n == 0) continue;
        for (int c = 0; c < 3; ++c) img.pixels[i * 4 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(sum[c] / n);
        next[i] = 1;
      }
    }
    known.swap(next);
  }
}

}  // namespace jollop::frontend::art
