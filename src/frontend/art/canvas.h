// A floating-point drawing surface. Shapes are given in drawing units: the canvas is one
// unit tall and width/height units wide, y pointing down. Edges are anti-aliased from the
// shapes' signed distances; a softness turns an edge into a smooth ramp (for shadows and
// glows) without any blur pass.
#pragma once

#include <vector>

#include "frontend/art/colour.h"
#include "frontend/art/geometry.h"
#include "frontend/art/image.h"
#include "frontend/art/shape.h"

namespace jollop::frontend::art {

class Canvas {
 public:
  Canvas(int width, int height);

  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }
  float UnitWidth() const;  // width / height of the current view, in its units
  float Pixel() const;      // size of one pixel in the current view's units

  // Source-over fill of `shape` with `paint`, scaled by `opacity`. `softness` (units) widens
  // the edge ramp to that width, centred on the edge.
  void Fill(const Shape& shape, const Paint& paint, float softness = 0.0F, float opacity = 1.0F);
  void Fill(const Shape& shape, Color color, float softness = 0.0F);

  // Draws into a sub-area: local point p lands on offset + p * scale of the current view.
  void PushView(Vec2 offset, float scale);
  void PopView();

  // Straight-alpha copy. Fully transparent pixels bordering the drawing carry its colour,
  // so filtered scaling shows no dark fringe.
  Image ToImage() const;

 private:
  static void BleedColour(Image& img);
  struct View {
    Vec2 offset;
    float scale;
  };
  int width_;
  int height_;
  std::vector<float> px_;  // premultiplied RGBA
  std::vector<View> views_;
};

}  // namespace jollop::frontend::art
