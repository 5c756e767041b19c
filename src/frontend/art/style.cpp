/*
 * Paints a shape in layers from back to front, each fill covering part of the one before: shadow,
 * widened outline, shaded body, optional inner facet, highlights. The layers share nothing but the
 * canvas, the shape and the style. Gradients and highlight sizes come from the shape's bounding
 * box, so a shape passed here needs finite bounds that fit it closely. Callers that want detail
 * between body and highlights can call the layers one by one in the same order.
 */
#include "frontend/art/style.h"

#include <algorithm>
#include <cmath>

namespace jollop::frontend::art {

Color OutlineColor(Color base) { return Darken(base, 0.58F); }

void DrawShadow(Canvas& canvas, const Shape& shape, const GlossStyle& style, float grow) {
  if (style.shadow_alpha <= 0.0F) return;
  // Grown by the outline width as well, or the outline would cover part of the shadow's rim.
  canvas.Fill(Translate(Offset(shape, grow + style.outline), {0.0F, style.shadow_offset}),
              Hex(0x1A1030, style.shadow_alpha), style.shadow_soft);
}

void DrawBody(Canvas& canvas, const Shape& shape, Color base, const GlossStyle& style) {
  const Rect b = shape.bounds;
  const float top = b.y0;
  const float height = std::max(b.y1 - b.y0, 1e-3F);
  const Color light = Lighten(base, style.top_light);
  const Color dark = Darken(base, style.bottom_dark);
  const Color rim_light = Lighten(base, 0.55F);
  const Color rim_dark = Darken(base, 0.34F);
  const float bevel = style.bevel;
  const float eps = canvas.Pixel();
  // The callback holds `shape` by reference, so it has to run before this function returns.
  canvas.Fill(shape, [=, &shape](Vec2 p, float d) {
    const float t = Clamp01((p.y - top) / height);
    Color c = Mix(light, dark, SmoothStep(0.0F, 1.0F, t));
    const float depth = -d;
    // Only the rim pays for the two extra distance samples in Normal.
    if (bevel > 0.0F && depth < bevel) {
      // Full strength at the edge, half at depth 0.0375 for a bevel of 0.075, none at the bevel's
      // inner limit.
      const float edge = 1.0F - SmoothStep(0.0F, bevel, depth);
      const float lit = Dot(Normal(shape, p, d, eps), kLight);
      if (lit > 0.0F) {
        c = Mix(c, rim_light, edge * lit * 0.75F);
      } else {
        c = Mix(c, rim_dark, edge * -lit * 0.85F);
      }
    }
    return c;
  });
}

void DrawGloss(Canvas& canvas, const Shape& shape, const GlossStyle& style) {
  if (style.gloss <= 0.0F) return;
  const Rect b = shape.bounds;
  const float w = b.x1 - b.x0;
  const float h = b.y1 - b.y0;
  const float size = std::min(w, h);
  // Crescent: the shrunk shape minus a copy of itself moved down-right.
  const Shape inner = Offset(shape, -style.bevel * 0.45F);
  // The copy moves away from kLight, which leaves the strip thickest along the upper left.
  const Shape crescent = Subtract(inner, Translate(Offset(shape, -style.bevel * 0.3F), {size * 0.05F, size * 0.085F}));
  const float top = b.y0;
  canvas.Fill(crescent, [=](Vec2 p, float) {
    const float t = Clamp01((p.y - top) / h);
    return WithAlpha(kWhite, (0.75F - 0.7F * t) * style.gloss);
  }, canvas.Pixel() * 1.5F);
  // Specular spot, top-left.
  const Vec2 spot = {b.x0 + w * 0.30F, b.y0 + h * 0.25F};
  // Clipping to `inner` keeps the spot on the shape when the box corner is empty, as with a
  // triangle.
  const Shape blob = Intersect(RotateAbout(Ellipse(spot, {size * 0.11F, size * 0.065F}), spot, -0.65F), inner);
  canvas.Fill(blob, WithAlpha(kWhite, 0.85F * style.gloss), canvas.Pixel() * 2.0F);
  canvas.Fill(Intersect(Circle(spot + Vec2{size * 0.12F, -size * 0.075F}, size * 0.028F), inner),
              WithAlpha(kWhite, 0.8F * style.gloss));
}

void DrawGlossy(Canvas& canvas, const Shape& shape, Color base, const GlossStyle& style) {
  DrawShadow(canvas, shape, style);
  if (style.outline > 0.0F) canvas.Fill(Offset(shape, style.outline), OutlineColor(base));
  DrawBody(canvas, shape, base, style);
  if (style.facet > 0.0F) {
    const Rect b = shape.bounds;
    const Vec2 c = {(b.x0 + b.x1) * 0.5F, (b.y0 + b.y1) * 0.5F};
    // The facet's gradient runs dark to bright, opposite to the body's, which makes it stand out
    // from the body.
    const Shape facet = ScaleAbout(shape, c + Vec2{0.0F, (b.y1 - b.y0) * 0.02F}, 0.52F);
    const float top = facet.bounds.y0;
    const float h = std::max(facet.bounds.y1 - facet.bounds.y0, 1e-3F);
    const Color deep = Darken(base, 0.12F);
    const Color bright = Lighten(base, 0.38F);
    canvas.Fill(facet, [=](Vec2 p, float) {
      const float t = Clamp01((p.y - top) / h);
      return WithAlpha(Mix(deep, bright, t), style.facet);
    }, canvas.Pixel() * 2.5F);
  }
  DrawGloss(canvas, shape, style);
}

void DrawTwinkle(Canvas& canvas, Vec2 centre, float radius, Color color) {
  const float thin = radius * 0.16F;
  const Shape cross = Union(Polygon({centre + Vec2{0, -radius}, centre + Vec2{thin, 0}, centre + Vec2{0, radius},
                                     centre + Vec2{-thin, 0}}),
                            Polygon({centre + Vec2{-radius, 0}, centre + Vec2{0, -thin}, centre + Vec2{radius, 0},
                                     centre + Vec2{0, thin}}));
  canvas.Fill(Circle(centre, radius * 0.45F), WithAlpha(color, color.a * 0.35F), radius * 0.5F);
  canvas.Fill(cross, color, canvas.Pixel());
}

}  // namespace jollop::frontend::art
