// The house style shared by every piece and UI element: a soft drop shadow, a dark
// outline, a body with a top-to-bottom gradient, a lit and shaded bevel rim, and a glossy
// highlight that follows the silhouette.
#pragma once

#include "frontend/art/canvas.h"
#include "frontend/art/colour.h"
#include "frontend/art/shape.h"

namespace jollop::frontend::art {

struct GlossStyle {
  float outline = 0.026F;       // width of the dark outline
  float shadow_offset = 0.035F; // drop of the shadow below the shape
  float shadow_soft = 0.05F;    // width of the shadow's soft edge
  float shadow_alpha = 0.30F;
  float bevel = 0.075F;         // width of the lit / shaded rim inside the edge
  float gloss = 1.0F;           // strength of the highlights (0 = matte)
  float facet = 0.0F;           // strength of a gem-like inner facet (0 = none)
  float top_light = 0.24F;      // how much lighter the top of the body is
  float bottom_dark = 0.16F;    // how much darker the bottom of the body is
};

inline constexpr Vec2 kLight = {-0.55F, -0.835F};  // direction the light comes from (up-left)

Color OutlineColor(Color base);
// Drop shadow of `shape` (grown by `grow`).
void DrawShadow(Canvas& canvas, const Shape& shape, const GlossStyle& style, float grow = 0.0F);
// Body with gradient and bevel rim only (no shadow, outline or gloss).
void DrawBody(Canvas& canvas, const Shape& shape, Color base, const GlossStyle& style);
// Highlights: a crescent along the lit edge and a specular spot.
void DrawGloss(Canvas& canvas, const Shape& shape, const GlossStyle& style);
// The full treatment: shadow, outline, body, facet and gloss.
void DrawGlossy(Canvas& canvas, const Shape& shape, Color base, const GlossStyle& style = {});
// A four-pointed twinkle (used as glints and sparkles).
void DrawTwinkle(Canvas& canvas, Vec2 centre, float radius, Color color);

}  // namespace jollop::frontend::art
