/*
 * Paints the controls, panels, backgrounds, symbols and particles of the interface from distance
 * shapes. Each public function lays fills on the canvas from back to front, so the order of calls
 * decides what covers what; no state is kept between functions. Coordinates are in units of the
 * view's height, with y down; the stretchable pieces read UnitWidth to place their right-hand
 * parts, while the rest assume a unit square. Raised controls share DrawRaised and symbols share
 * DrawMark, and pieces with detail between body and gloss call the style layers themselves.
 */
#include "frontend/art/ui_art.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "frontend/art/style.h"

namespace jollop::frontend::art {
namespace {

constexpr Vec2 kCentre = {0.5F, 0.5F};

// A raised face sitting on a darker lip, the base of every pressable control.
struct Raised {
  Shape face;
  Shape lip;
};

// Draws both parts as one silhouette: one shadow and one outline go under the union, so no dark
// line falls between lip and face. The face comes after the lip because it overlaps it. Pressing
// changes the shadow and shades here, but the sinking itself comes from the shapes the caller
// passes in.
void DrawRaised(Canvas& canvas, const Raised& r, Color color, bool pressed, float corner_gloss) {
  GlossStyle style;
  style.shadow_offset = pressed ? 0.02F : 0.04F;
  style.outline = 0.03F;
  const Shape all = Union(r.face, r.lip);
  DrawShadow(canvas, all, style);
  canvas.Fill(Offset(all, style.outline), OutlineColor(color));
  DrawBody(canvas, r.lip, Darken(color, 0.3F), style);
  GlossStyle face = style;
  face.top_light = pressed ? 0.05F : 0.28F;
  face.bottom_dark = pressed ? 0.22F : 0.08F;
  face.bevel = 0.05F;
  DrawBody(canvas, r.face, pressed ? Darken(color, 0.08F) : color, face);
  // Glossy band over the upper half of the face.
  const Rect b = r.face.bounds;
  const float h = b.y1 - b.y0;
  // The box spans 2% to 42% of the face's height, and the shrunk face rounds off its ends and
  // keeps the band clear of the edge.
  const Shape band = Intersect(Offset(r.face, -0.035F),
                               RoundedBox({(b.x0 + b.x1) * 0.5F, b.y0 + h * 0.22F},
                                          {(b.x1 - b.x0) * 0.5F, h * 0.2F}, h * 0.18F));
  const float top = b.y0;
  const float strength = pressed ? 0.22F : 0.5F;
  canvas.Fill(band, [=](Vec2 p, float) {
    // Fades from full strength at the top to a fifth of it at 45% of the height: 0.5 falls to 0.1
    // on a raised face.
    return WithAlpha(kWhite, strength * (1.0F - 0.8F * Clamp01((p.y - top) / (h * 0.45F))));
  }, canvas.Pixel() * 1.5F);
  if (!pressed && corner_gloss > 0.0F) {
    const Vec2 spot = {b.x0 + h * 0.32F, b.y0 + h * 0.24F};
    canvas.Fill(RotateAbout(Ellipse(spot, {h * 0.1F, h * 0.05F}), spot, -0.6F), WithAlpha(kWhite, 0.85F * corner_gloss),
                canvas.Pixel() * 1.5F);
    canvas.Fill(Circle(spot + Vec2{h * 0.13F, -h * 0.05F}, h * 0.025F), WithAlpha(kWhite, 0.8F * corner_gloss));
  }
}

Raised RoundRaised(float radius, bool pressed) {
  // Only the face moves. Its centre is at y 0.46 when raised and 0.5 when pressed, against 0.54
  // for the lip, so the visible strip goes from 0.08 to 0.04.
  const float lift = pressed ? 0.02F : 0.06F;
  return {Circle({0.5F, 0.5F - lift + 0.02F}, radius), Circle({0.5F, 0.5F + 0.04F}, radius)};
}

// Two capsules share the point where the strokes meet, so the joint is round and has no gap.
// Positions and thickness scale together with `s`: at 1.6 the stroke radius is 0.088.
Shape CheckMark(Vec2 c, float s) {
  return Union(Capsule(c + Vec2{-0.18F, 0.0F} * s, c + Vec2{-0.05F, 0.13F} * s, 0.055F * s),
               Capsule(c + Vec2{-0.05F, 0.13F} * s, c + Vec2{0.2F, -0.14F} * s, 0.055F * s));
}

Shape CrossMark(Vec2 c, float s) {
  return Union(Capsule(c + Vec2{-0.14F, -0.14F} * s, c + Vec2{0.14F, 0.14F} * s, 0.055F * s),
               Capsule(c + Vec2{0.14F, -0.14F} * s, c + Vec2{-0.14F, 0.14F} * s, 0.055F * s));
}

Shape PlusMark(Vec2 c, float s) {
  return Union(Capsule(c + Vec2{-0.17F, 0.0F} * s, c + Vec2{0.17F, 0.0F} * s, 0.06F * s),
               Capsule(c + Vec2{0.0F, -0.17F} * s, c + Vec2{0.0F, 0.17F} * s, 0.06F * s));
}

// A white symbol with a soft dark drop under it, as printed on buttons and badges.
void DrawMark(Canvas& canvas, const Shape& mark, Color shade) {
  canvas.Fill(Translate(Offset(mark, 0.02F), {0.0F, 0.025F}), WithAlpha(shade, 0.55F), 0.02F);
  canvas.Fill(Offset(mark, 0.018F), shade);
  // The gradient runs over the mark's box, so a mark needs finite bounds; a shape cut by a
  // half-plane will do, a bare half-plane will not.
  canvas.Fill(mark, LinearGradient({0.0F, mark.bounds.y0}, {0.0F, mark.bounds.y1},
                                   {{0.0F, kWhite}, {1.0F, Hex(0xE6E9FF)}}));
}

}  // namespace

void DrawButton(Canvas& canvas, Color color, bool pressed) {
  const float w = canvas.UnitWidth();
  const float half_w = w * 0.5F - 0.06F;
  // The face's centre sits at y 0.43 when raised and 0.49 when pressed; the lip stays at 0.53, so
  // the strip below shrinks from 0.10 to 0.04 and the button's foot does not move.
  const float lift = pressed ? 0.025F : 0.085F;
  const Raised r{RoundedBox({w * 0.5F, 0.5F - lift + 0.015F}, {half_w, 0.34F}, 0.3F),
                 RoundedBox({w * 0.5F, 0.515F + 0.015F}, {half_w, 0.34F}, 0.3F)};
  DrawRaised(canvas, r, color, pressed, 1.0F);
}

void DrawPanel(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  const Shape frame = RoundedBox({w * 0.5F, 0.49F}, {w * 0.5F - 0.035F, 0.455F}, 0.12F);
  const Shape inner = Offset(frame, -0.065F);
  GlossStyle style;
  style.outline = 0.018F;
  style.shadow_offset = 0.03F;
  style.shadow_soft = 0.04F;
  style.bevel = 0.045F;
  const Color violet = Hex(0x7D62E8);
  DrawShadow(canvas, frame, style);
  canvas.Fill(Offset(frame, style.outline), Hex(0x2A1A66));
  DrawBody(canvas, frame, violet, style);
  // Thin bright rim on the inner edge of the frame.
  canvas.Fill(Offset(inner, 0.012F), Hex(0x3A2880));
  canvas.Fill(inner, LinearGradient({0.0F, 0.1F}, {0.0F, 0.9F}, {{0.0F, Hex(0xFFFBF2)}, {1.0F, Hex(0xF4E7D6)}}));
  // Taking away a copy moved down by 0.03 leaves a strip under the top edge, which reads as the
  // frame's shadow on the sheet.
  canvas.Fill(Subtract(inner, Translate(inner, {0.0F, 0.03F})), Hex(0x8A6A4A, 0.25F), canvas.Pixel() * 3.0F);
  // Gloss streak along the top of the frame.
  const Shape streak = Intersect(Subtract(Offset(frame, -0.012F), Offset(inner, 0.03F)),
                                 HalfPlane({0.0F, 0.2F}, {0.0F, 1.0F}));
  canvas.Fill(streak, WithAlpha(kWhite, 0.35F), canvas.Pixel() * 2.0F);
}

void DrawPanelInner(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  const Shape box = RoundedBox({w * 0.5F, 0.5F}, {w * 0.5F - 0.03F, 0.47F}, 0.1F);
  canvas.Fill(Translate(box, {0.0F, 0.012F}), Hex(0xFFFFFF, 0.8F));
  canvas.Fill(box, LinearGradient({0.0F, 0.0F}, {0.0F, 1.0F}, {{0.0F, Hex(0xE3D2BC)}, {1.0F, Hex(0xEBDDC9)}}));
  canvas.Fill(Subtract(box, Translate(box, {0.0F, 0.04F})), Hex(0x6B4A2E, 0.22F), canvas.Pixel() * 4.0F);
}

void DrawRibbon(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  const Color red = Hex(0xF2456A);
  GlossStyle style;
  style.bevel = 0.06F;
  style.outline = 0.022F;
  // Tails folded behind the band at both ends.
  const Shape tail_l = Offset(Polygon({{0.04F, 0.36F}, {0.6F, 0.36F}, {0.6F, 0.86F}, {0.04F, 0.86F}, {0.2F, 0.61F}}), 0.02F);
  const Shape tail_r = Offset(Polygon({{w - 0.04F, 0.36F}, {w - 0.6F, 0.36F}, {w - 0.6F, 0.86F}, {w - 0.04F, 0.86F},
                                       {w - 0.2F, 0.61F}}), 0.02F);
  // The band runs from 0.38 to w - 0.38, so the view must be wider than 0.76.
  const Shape band = RoundedBox({w * 0.5F, 0.47F}, {w * 0.5F - 0.38F, 0.3F}, 0.08F);
  // Each fold starts at the band's lower edge, y 0.47 + 0.3 = 0.77, and links it to the tail
  // behind. Folds are filled after the tails and before the band.
  const Shape fold_l = Polygon({{0.4F, 0.77F}, {0.62F, 0.77F}, {0.62F, 0.9F}});
  const Shape fold_r = Polygon({{w - 0.4F, 0.77F}, {w - 0.62F, 0.77F}, {w - 0.62F, 0.9F}});
  const Shape all = Union({tail_l, tail_r, band, fold_l, fold_r});
  DrawShadow(canvas, all, style);
  canvas.Fill(Offset(all, style.outline), OutlineColor(red));
  DrawBody(canvas, Union(tail_l, tail_r), Darken(red, 0.18F), style);
  canvas.Fill(Union(fold_l, fold_r), Darken(red, 0.5F));
  DrawBody(canvas, band, red, style);
  const Rect b = band.bounds;
  const Shape shine = Intersect(Offset(band, -0.05F), RoundedBox({w * 0.5F, b.y0 + 0.13F}, {w, 0.08F}, 0.0F));
  canvas.Fill(shine, WithAlpha(kWhite, 0.35F), canvas.Pixel() * 2.0F);
  // Stitching just inside the band's top and bottom edges.
  for (float y : {b.y0 + 0.06F, b.y1 - 0.06F}) {
    for (float x = b.x0 + 0.12F; x < b.x1 - 0.1F; x += 0.09F) {
      canvas.Fill(Capsule({x, y}, {x + 0.04F, y}, 0.008F), WithAlpha(Lighten(red, 0.6F), 0.8F));
    }
  }
}

void DrawBackdrop(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  // Half sizes of w and 1 make the box twice the view, so its edges stay out of sight.
  const Shape all = RoundedBox({w * 0.5F, 0.5F}, {w, 1.0F}, 0.0F);
  canvas.Fill(all, [=](Vec2 p, float) {
    // Dividing x by w makes the vignette follow the view's proportions. At a lower corner q is
    // (0.5, 0.55), length 0.743, so alpha is close to 0.75 against 0.55 in the middle.
    const Vec2 q = {(p.x - w * 0.5F) / w, (p.y - 0.45F)};
    const float t = Clamp01(Length(q) / 0.75F);
    return Hex(0x0E0826, 0.55F + 0.2F * t * t);
  });
}

// Layers go from far to near, with the bushes painted between the back hill and the nearer ones.
// Horizontal positions are fractions of w but radii are in height units, so a wider view spreads
// the scene out without turning circles into ovals.
void DrawBackground(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  const Shape all = RoundedBox({w * 0.5F, 0.5F}, {w, 1.0F}, 0.0F);
  // Evening sky.
  canvas.Fill(all, LinearGradient({0.0F, 0.0F}, {0.0F, 1.0F},
                                  {{0.0F, Hex(0x3B2F96)}, {0.45F, Hex(0x7A5BD0)}, {0.75F, Hex(0xE58FC4)},
                                   {1.0F, Hex(0xFFC7A8)}}));
  // Soft light rays from the top.
  for (int i = 0; i < 5; ++i) {
    const float x = w * (0.1F + 0.2F * static_cast<float>(i));
    const Shape ray = Polygon({{x - 0.03F, 0.0F}, {x + 0.03F, 0.0F}, {x + 0.2F, 0.8F}, {x - 0.02F, 0.8F}});
    // Alpha falls from 0.06 to 0 at y 0.8, where the ray's polygon ends, so its lower edge is not
    // seen.
    canvas.Fill(ray, [](Vec2 p, float) { return WithAlpha(kWhite, 0.06F * (1.0F - Clamp01(p.y / 0.8F))); }, 0.04F);
  }
  // Bokeh circles.
  const std::array<std::array<float, 3>, 10> bokeh = {{{0.12F, 0.12F, 0.06F}, {0.45F, 0.08F, 0.035F},
                                                       {0.8F, 0.18F, 0.07F}, {0.3F, 0.3F, 0.03F},
                                                       {0.65F, 0.35F, 0.05F}, {0.1F, 0.45F, 0.04F},
                                                       {0.9F, 0.5F, 0.035F}, {0.5F, 0.55F, 0.025F},
                                                       {0.22F, 0.62F, 0.05F}, {0.75F, 0.62F, 0.03F}}};
  for (const auto& b : bokeh) {
    const Vec2 c = {b[0] * w, b[1]};
    canvas.Fill(Circle(c, b[2]), WithAlpha(kWhite, 0.10F), b[2] * 0.4F);
    canvas.Fill(Ring(c, b[2] * 0.85F, b[2] * 0.06F), WithAlpha(kWhite, 0.07F), b[2] * 0.1F);
  }
  // Tiny twinkling stars in the upper sky.
  const std::array<std::array<float, 3>, 8> stars = {{{0.2F, 0.05F, 0.012F}, {0.6F, 0.15F, 0.009F},
                                                      {0.9F, 0.07F, 0.011F}, {0.35F, 0.2F, 0.008F},
                                                      {0.07F, 0.28F, 0.009F}, {0.75F, 0.27F, 0.01F},
                                                      {0.5F, 0.03F, 0.007F}, {0.95F, 0.35F, 0.008F}}};
  for (const auto& s : stars) DrawTwinkle(canvas, {s[0] * w, s[1]}, s[2], WithAlpha(kWhite, 0.85F));
  // Clouds.
  auto cloud = [&](Vec2 c, float s, float alpha) {
    const Shape puff = Union({Circle(c + Vec2{-0.09F, 0.01F} * s, 0.06F * s), Circle(c + Vec2{0.0F, -0.03F} * s, 0.08F * s),
                              Circle(c + Vec2{0.1F, 0.0F} * s, 0.065F * s),
                              RoundedBox(c + Vec2{0.0F, 0.03F} * s, Vec2{0.16F, 0.035F} * s, 0.035F * s)});
    canvas.Fill(Translate(puff, {0.0F, 0.012F * s}), Hex(0xB66FB8, alpha * 0.5F), 0.01F);
    canvas.Fill(puff, LinearGradient(c - Vec2{0.0F, 0.1F * s}, c + Vec2{0.0F, 0.07F * s},
                                     {{0.0F, Hex(0xFFFFFF, alpha)}, {1.0F, Hex(0xFBE3F4, alpha)}}));
  };
  cloud({w * 0.2F, 0.5F}, 1.1F, 0.85F);
  cloud({w * 0.82F, 0.42F}, 0.9F, 0.75F);
  cloud({w * 0.6F, 0.6F}, 0.7F, 0.6F);
  // Rolling hills, back to front.
  auto hill = [&](float base, float amp, float freq, float phase, Color top, Color bottom) {
    // This is the vertical gap to the crest, not the true distance; it has the right sign and
    // comes close while the slope is gentle. Dividing x by w keeps the same number of waves at any
    // width.
    const Shape h = {[=](Vec2 p) { return (base - amp * std::sin(p.x / w * freq + phase)) - p.y; },
                     {0.0F, base - amp - 0.01F, w, 1.0F}};
    canvas.Fill(h, LinearGradient({0.0F, base - amp}, {0.0F, 1.0F}, {{0.0F, top}, {1.0F, bottom}}));
    const Shape rim = Intersect(h, {[=](Vec2 p) { return p.y - (base - amp * std::sin(p.x / w * freq + phase)) - 0.008F; },
                                    {0.0F, base - amp - 0.01F, w, 1.0F}});
    canvas.Fill(rim, WithAlpha(Lighten(top, 0.45F), 0.8F), canvas.Pixel());
  };
  hill(0.8F, 0.035F, 5.0F, 0.4F, Hex(0x8E79D9), Hex(0x6C58BE));
  // Round bushes along the back hill's crest.
  for (const auto& b : std::array<std::array<float, 2>, 4>{{{0.12F, 0.022F}, {0.3F, 0.018F}, {0.7F, 0.024F}, {0.88F, 0.02F}}}) {
    const float x = b[0] * w;
    // Repeats the back hill's base, amplitude, frequency and phase, so both must change together
    // or the bushes leave the crest. For an x share of 0.12 the sine of 1.0 is 0.841 and the crest
    // is at y 0.771.
    const float crest = 0.8F - 0.035F * std::sin(b[0] * 5.0F + 0.4F);
    const float r = b[1];
    const Shape bush = Union({Circle({x - r * 0.9F, crest - r * 0.5F}, r * 0.8F), Circle({x, crest - r * 0.9F}, r),
                              Circle({x + r * 0.9F, crest - r * 0.45F}, r * 0.75F)});
    canvas.Fill(Offset(bush, canvas.Pixel() * 1.5F), Hex(0x4A5A9A));
    canvas.Fill(bush, LinearGradient({0.0F, crest - r * 2.0F}, {0.0F, crest}, {{0.0F, Hex(0x9BD6CF)}, {1.0F, Hex(0x6A8FC0)}}));
    canvas.Fill(Circle({x - r * 0.25F, crest - r * 1.35F}, r * 0.25F), Hex(0xFFFFFF, 0.45F), r * 0.15F);
  }
  hill(0.86F, 0.03F, 4.0F, 2.2F, Hex(0x58C49B), Hex(0x2F9277));
  hill(0.93F, 0.025F, 6.0F, 1.0F, Hex(0x44B07F), Hex(0x237260));
}

void DrawStar(Canvas& canvas, bool filled) {
  // The centre lies below the middle because the two feet reach less far down than the tip reaches
  // up: the star spans about y 0.10 to 0.89.
  const Shape star = Star({0.5F, 0.53F}, 0.47F, 5, 0.5F, 0.07F);
  GlossStyle style;
  if (filled) {
    style.facet = 0.5F;
    DrawGlossy(canvas, star, Hex(0xFFC21F), style);
    return;
  }
  // An empty slot: recessed and dark, lit from below.
  style.gloss = 0.0F;
  style.shadow_alpha = 0.0F;
  canvas.Fill(Offset(star, style.outline), Hex(0x221B48));
  canvas.Fill(star, LinearGradient({0.0F, 0.1F}, {0.0F, 0.95F}, {{0.0F, Hex(0x2E275C)}, {1.0F, Hex(0x4C4488)}}));
  // Cutting away a copy moved up leaves the lower edges lit; the next line does the reverse with a
  // dark strip along the upper edges.
  canvas.Fill(Subtract(star, Translate(star, {0.0F, -0.035F})), Hex(0x8A80D0, 0.7F), canvas.Pixel() * 1.5F);
  canvas.Fill(Subtract(star, Translate(star, {0.0F, 0.04F})), Hex(0x120C30, 0.55F), canvas.Pixel() * 3.0F);
}

void DrawCoin(Canvas& canvas) {
  const Shape coin = Circle(kCentre, 0.41F);
  const Color gold = Hex(0xFFBE1A);
  GlossStyle style;
  style.bevel = 0.07F;
  DrawShadow(canvas, coin, style);
  canvas.Fill(Offset(coin, style.outline), Hex(0x8A4A08));
  DrawBody(canvas, coin, gold, style);
  // Recessed face with a raised star.
  const Shape face = Circle(kCentre, 0.29F);
  canvas.Fill(Offset(face, 0.012F), Hex(0xC77A0E));
  canvas.Fill(face, LinearGradient({0.0F, 0.21F}, {0.0F, 0.79F}, {{0.0F, Hex(0xE89A12)}, {1.0F, Hex(0xFFD54A)}}));
  const Shape star = Star({0.5F, 0.515F}, 0.2F, 5, 0.5F, 0.025F);
  canvas.Fill(Translate(star, {0.0F, 0.018F}), Hex(0xB06A08, 0.8F), canvas.Pixel() * 1.5F);
  GlossStyle star_style;
  star_style.bevel = 0.04F;
  DrawBody(canvas, star, Hex(0xFFD84A), star_style);
  // Comes last and uses the whole coin, so the highlight also runs over the sunken face and the
  // star.
  DrawGloss(canvas, coin, style);
}

void DrawHeart(Canvas& canvas) {
  GlossStyle style;
  style.bevel = 0.09F;
  style.top_light = 0.3F;
  DrawGlossy(canvas, Heart({0.5F, 0.53F}, 0.44F), Hex(0xFF3D62), style);
}

void DrawBadge(Canvas& canvas, Badge badge) {
  Color color;
  Shape mark;
  // Each value must set `mark`: a default Shape holds an empty function, and sampling it would
  // throw std::bad_function_call.
  switch (badge) {
    case Badge::Tick: color = Hex(0x4CC83A); mark = CheckMark({0.5F, 0.48F}, 1.6F); break;
    case Badge::Cross: color = Hex(0xF2414E); mark = CrossMark({0.5F, 0.48F}, 1.5F); break;
    case Badge::Plus: color = Hex(0x4CC83A); mark = PlusMark({0.5F, 0.48F}, 1.5F); break;
    // Set higher than the others because the raised face is centred at y 0.46.
    case Badge::Close: color = Hex(0xF2414E); mark = CrossMark({0.5F, 0.455F}, 1.3F); break;
  }
  if (badge == Badge::Close) {
    DrawRaised(canvas, RoundRaised(0.36F, false), color, false, 1.0F);
  } else {
    GlossStyle style;
    style.bevel = 0.06F;
    // Gloss is held back here and added after the mark, so that it lies over the symbol too.
    style.gloss = 0.0F;
    DrawGlossy(canvas, Circle(kCentre, 0.4F), color, style);
  }
  DrawMark(canvas, mark, OutlineColor(color));
  if (badge != Badge::Close) {
    GlossStyle gloss;
    gloss.bevel = 0.06F;
    gloss.gloss = 0.8F;
    DrawGloss(canvas, Circle(kCentre, 0.4F), gloss);
  }
}

void DrawLock(Canvas& canvas) {
  GlossStyle style;
  style.bevel = 0.05F;
  // The ring's bar is centred 0.17 either side of x 0.5, at 0.33 and 0.67, where the legs stand
  // with the same half width of 0.05. The half-plane drops the ring below y 0.46, and the legs
  // overlap it from 0.40 down.
  const Shape shackle = Intersect(Ring({0.5F, 0.4F}, 0.17F, 0.05F), HalfPlane({0.0F, 0.46F}, {0.0F, 1.0F}));
  const Shape legs = Union(RoundedBox({0.33F, 0.47F}, {0.05F, 0.07F}, 0.0F), RoundedBox({0.67F, 0.47F}, {0.05F, 0.07F}, 0.0F));
  const Shape hoop = Union(shackle, legs);
  const Shape body = RoundedBox({0.5F, 0.64F}, {0.28F, 0.21F}, 0.07F);
  DrawShadow(canvas, Union(hoop, body), style);
  canvas.Fill(Offset(hoop, style.outline), Hex(0x3A3A50));
  DrawBody(canvas, hoop, Hex(0xC8CCDA), style);
  canvas.Fill(Offset(body, style.outline), Hex(0x8A4A08));
  DrawBody(canvas, body, Hex(0xFFBE1A), style);
  const Shape hole = Union(Circle({0.5F, 0.6F}, 0.05F), Polygon({{0.47F, 0.61F}, {0.53F, 0.61F}, {0.55F, 0.74F}, {0.45F, 0.74F}}));
  canvas.Fill(hole, Hex(0x6A3A06));
  DrawGloss(canvas, body, style);
}

void DrawLevelButton(Canvas& canvas, LevelState state) {
  switch (state) {
    case LevelState::Current: {
      // A warm glow ring marks where the player is.
      canvas.Fill(Circle({0.5F, 0.5F}, 0.47F), Hex(0xFFE27A, 0.55F), 0.08F);
      DrawRaised(canvas, RoundRaised(0.37F, false), Hex(0xFFB21F), false, 1.0F);
      break;
    }
    case LevelState::Played:
      DrawRaised(canvas, RoundRaised(0.37F, false), Hex(0x3FA6F5), false, 1.0F);
      break;
    case LevelState::Locked:
      DrawRaised(canvas, RoundRaised(0.37F, false), Hex(0x9A98B2), false, 0.4F);
      // DrawLock paints into a unit square of its own, so the view shrinks it onto the button; the
      // pop must follow to give the caller its view back.
      canvas.PushView({0.27F, 0.22F}, 0.46F);
      DrawLock(canvas);
      canvas.PopView();
      break;
  }
}

// Each case only builds one shape, and DrawMark gives it rim and drop as a whole, so overlapping
// parts read as a single symbol.
void DrawGlyph(Canvas& canvas, Glyph glyph) {
  const Color shade = Hex(0x2A1A66);
  Shape mark;
  switch (glyph) {
    case Glyph::Settings: {
      std::vector<Shape> teeth;
      for (int i = 0; i < 8; ++i) {
        // Eight teeth 45 degrees apart. The unturned one covers radius 0.22 to 0.38, so it bites
        // into the 0.24 disc and leaves no gap.
        const float a = 2.0F * kPi * static_cast<float>(i) / 8.0F;
        teeth.push_back(RotateAbout(RoundedBox({0.5F, 0.2F}, {0.06F, 0.08F}, 0.02F), kCentre, a));
      }
      mark = Subtract(Union(Circle(kCentre, 0.24F), Union(std::move(teeth))), Circle(kCentre, 0.1F));
      break;
    }
    case Glyph::Sound: {
      const Shape speaker = Offset(Polygon({{0.16F, 0.41F}, {0.27F, 0.41F}, {0.42F, 0.27F}, {0.42F, 0.73F}, {0.27F, 0.59F},
                                            {0.16F, 0.59F}}), 0.02F);
      const Vec2 mouth = {0.42F, 0.5F};
      // The triangle opens 45 degrees up and down from the mouth, 0.53 along and 0.53 across,
      // which leaves a quarter of each ring facing right.
      const Shape waves = Intersect(Union(Ring(mouth, 0.15F, 0.035F), Ring(mouth, 0.29F, 0.035F)),
                                    Polygon({mouth, {0.95F, -0.03F}, {0.95F, 1.03F}}));
      mark = Union(speaker, waves);
      break;
    }
    case Glyph::Music: {
      mark = Union({Ellipse({0.33F, 0.7F}, {0.1F, 0.08F}), Ellipse({0.65F, 0.63F}, {0.1F, 0.08F}),
                    Capsule({0.42F, 0.7F}, {0.42F, 0.25F}, 0.03F), Capsule({0.74F, 0.63F}, {0.74F, 0.2F}, 0.03F),
                    Offset(Polygon({{0.42F, 0.25F}, {0.74F, 0.18F}, {0.74F, 0.28F}, {0.42F, 0.35F}}), 0.02F)});
      break;
    }
    case Glyph::Play: mark = Offset(Polygon({{0.35F, 0.24F}, {0.76F, 0.5F}, {0.35F, 0.76F}}), 0.05F); break;
    case Glyph::Back:
      mark = Union(Offset(Polygon({{0.22F, 0.5F}, {0.48F, 0.26F}, {0.48F, 0.74F}}), 0.04F),
                   Capsule({0.45F, 0.5F}, {0.76F, 0.5F}, 0.075F));
      break;
    case Glyph::Pause:
      mark = Union(RoundedBox({0.38F, 0.5F}, {0.07F, 0.22F}, 0.04F), RoundedBox({0.62F, 0.5F}, {0.07F, 0.22F}, 0.04F));
      break;
    // The cut takes a slice out of the ring from its right side towards the upper right. The
    // arrowhead is centred at x 0.75, on the ring's own line, and points up into that gap.
    case Glyph::Moves:
      // Moves to come: a turning arrow round a plus.
      mark = Union({Subtract(Ring(kCentre, 0.25F, 0.05F), Polygon({kCentre, {1.0F, 0.0F}, {1.0F, 0.45F}})),
                    Offset(Polygon({{0.65F, 0.5F}, {0.85F, 0.5F}, {0.75F, 0.34F}}), 0.015F),
                    Capsule({0.41F, 0.5F}, {0.59F, 0.5F}, 0.04F), Capsule({0.5F, 0.41F}, {0.5F, 0.59F}, 0.04F)});
      break;
    case Glyph::Hand:
      // A hand pointing up with its forefinger, for first-time guidance.
      mark = Union({RoundedBox({0.55F, 0.68F}, {0.19F, 0.17F}, 0.08F), Capsule({0.45F, 0.2F}, {0.45F, 0.6F}, 0.075F),
                    Capsule({0.6F, 0.5F}, {0.6F, 0.62F}, 0.065F), Capsule({0.72F, 0.53F}, {0.72F, 0.64F}, 0.06F),
                    Capsule({0.32F, 0.62F}, {0.24F, 0.5F}, 0.06F)});
      break;
    case Glyph::Clock:
      mark = Union({Ring(kCentre, 0.27F, 0.045F), Capsule(kCentre, {0.5F, 0.31F}, 0.04F), Capsule(kCentre, {0.65F, 0.5F}, 0.04F)});
      break;
  }
  DrawMark(canvas, mark, shade);
}

void DrawDollar(Canvas& canvas) {
  GlossStyle style;
  style.bevel = 0.05F;
  const Color green = Hex(0x3DBE5A);
  const Shape back = RotateAbout(RoundedBox({0.52F, 0.5F}, {0.38F, 0.22F}, 0.05F), kCentre, -0.18F);
  const Shape bill = RotateAbout(RoundedBox({0.48F, 0.52F}, {0.38F, 0.22F}, 0.05F), kCentre, 0.08F);
  DrawGlossy(canvas, back, Darken(green, 0.12F), style);
  // The front note is built layer by layer rather than with DrawGlossy, because its printing
  // belongs between body and gloss.
  DrawShadow(canvas, bill, style);
  canvas.Fill(Offset(bill, style.outline), OutlineColor(green));
  DrawBody(canvas, bill, green, style);
  canvas.Fill(RotateAbout(Outline(RoundedBox({0.48F, 0.52F}, {0.32F, 0.16F}, 0.03F), 0.01F), kCentre, 0.08F),
              Lighten(green, 0.45F));
  // The note's centre before turning; a turn of 0.08 about a point 0.028 away shifts it by only
  // 0.002.
  const Vec2 c = {0.48F, 0.52F};
  canvas.Fill(Circle(c, 0.12F), Darken(green, 0.2F));
  canvas.Fill(Circle(c, 0.1F), Lighten(green, 0.3F));
  // A simple "$": an S of two arcs and a bar.
  const Shape s = Union({Intersect(Ring(c + Vec2{0.0F, -0.03F}, 0.035F, 0.012F), HalfPlane(c + Vec2{0.005F, 0.0F}, {1.0F, 0.3F})),
                         Intersect(Ring(c + Vec2{0.0F, 0.03F}, 0.035F, 0.012F), HalfPlane(c - Vec2{0.005F, 0.0F}, {-1.0F, -0.3F})),
                         Capsule(c + Vec2{0.0F, -0.085F}, c + Vec2{0.0F, 0.085F}, 0.008F)});
  // The half-planes leave the left of the upper ring and the right of the lower one, which
  // together make the S.
  canvas.Fill(s, Darken(green, 0.45F));
  DrawGloss(canvas, bill, style);
}

void DrawWheel(Canvas& canvas, int cells, bool withPointer) {
  // Keeps the divisions and the modulo below valid for zero or negative counts.
  cells = std::max(cells, 2);
  const float n = static_cast<float>(cells);
  const float r = 0.42F;
  const Shape rim = Circle(kCentre, r);
  GlossStyle style;
  DrawShadow(canvas, rim, style);
  canvas.Fill(Offset(rim, style.outline), Hex(0x5A2A08));
  DrawBody(canvas, rim, Hex(0xFFBE1A), style);
  // Coloured wedges between cream ones; a wedge is centred at the top.
  const std::array<Color, 4> colours = {Hex(0xF23B4C), Hex(0x2E8EF2), Hex(0x46C23A), Hex(0xA650E8)};
  const Color cream = Hex(0xFFF3DC);
  const Shape face = Circle(kCentre, r - 0.055F);
  canvas.Fill(face, [=](Vec2 p, float d) {
    const Vec2 q = p - kCentre;
    // Turns the angle into a share of a full turn, starting at the left, with half a wedge added
    // so that borders fall midway between wedge centres. For 8 cells the top gives 0.25 + 0.0625 =
    // 0.3125, times 8 is 2.5: the middle of wedge 2.
    float a = std::atan2(q.y, q.x) / (2.0F * kPi) + 0.5F + 0.5F / n;
    a -= std::floor(a);
    const int wedge = static_cast<int>(a * n) % cells;
    // Even wedges walk through the colours and odd ones are cream, so only an even count
    // alternates all the way round.
    const Color c = wedge % 2 == 0 ? colours[static_cast<std::size_t>(wedge / 2) % colours.size()] : cream;
    return Mix(c, Darken(c, 0.35F), 1.0F - SmoothStep(0.0F, 0.06F, -d));
  });
  for (int i = 0; i < cells; ++i) {
    // Half a step in, which for an even count puts the studs on the wedge borders; 0.027 is about
    // half the 0.055 rim.
    const float a = 2.0F * kPi * (static_cast<float>(i) + 0.5F) / n;
    canvas.Fill(Circle(kCentre + Vec2{std::cos(a), std::sin(a)} * (r - 0.027F), 0.018F), Hex(0xFFF8D8));
  }
  canvas.Fill(Circle(kCentre, 0.085F), Hex(0x5A2A08));
  GlossStyle hub;
  hub.bevel = 0.03F;
  DrawBody(canvas, Circle(kCentre, 0.07F), Hex(0xFFBE1A), hub);
  if (withPointer) {
    const Shape pointer = Offset(Polygon({{0.44F, 0.02F}, {0.56F, 0.02F}, {0.5F, 0.16F}}), 0.02F);
    canvas.Fill(Offset(pointer, style.outline), Hex(0x4A1830));
    DrawBody(canvas, pointer, Hex(0xF2414E), hub);
  }
  GlossStyle gloss;
  gloss.bevel = 0.06F;
  gloss.gloss = 0.6F;
  DrawGloss(canvas, rim, gloss);
}

void DrawWheelPointer(Canvas& canvas) {
  // Pointing down, pivoting about its round top.
  GlossStyle style;
  GlossStyle hub;
  hub.bevel = 0.05F;
  const Shape pointer = Union({Offset(Polygon({{0.3F, 0.3F}, {0.7F, 0.3F}, {0.5F, 0.92F}}), 0.04F), Circle({0.5F, 0.3F}, 0.22F)});
  DrawShadow(canvas, pointer, style);
  canvas.Fill(Offset(pointer, style.outline), Hex(0x4A1830));
  DrawBody(canvas, pointer, Hex(0xF2414E), hub);
  // Marks the turning point at (0.5, 0.3), the centre of the round top, not of the square.
  canvas.Fill(Circle({0.5F, 0.3F}, 0.07F), Hex(0xFFF3DC));
}

void DrawGoalBadge(Canvas& canvas) {
  const Shape badge = Circle(kCentre, 0.46F);
  GlossStyle style;
  style.outline = 0.02F;
  style.shadow_offset = 0.02F;
  DrawShadow(canvas, badge, style);
  canvas.Fill(Offset(badge, style.outline), Hex(0x4A3A9A));
  canvas.Fill(badge, LinearGradient({0.0F, 0.04F}, {0.0F, 0.96F}, {{0.0F, Hex(0xFFFFFF)}, {1.0F, Hex(0xDCD4F6)}}));
  canvas.Fill(Subtract(badge, Translate(badge, {0.0F, 0.03F})), Hex(0x4A3A9A, 0.22F), canvas.Pixel() * 3.0F);
}

void DrawBarBack(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  const Shape track = RoundedBox({w * 0.5F, 0.5F}, {w * 0.5F - 0.04F, 0.38F}, 0.38F);
  canvas.Fill(Offset(track, 0.035F), Hex(0x1C1440));
  canvas.Fill(track, LinearGradient({0.0F, 0.12F}, {0.0F, 0.88F}, {{0.0F, Hex(0x2A2060)}, {1.0F, Hex(0x463A8A)}}));
  canvas.Fill(Subtract(track, Translate(track, {0.0F, 0.1F})), Hex(0x0C0826, 0.45F), canvas.Pixel() * 4.0F);
}

void DrawBarFill(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  // Fits inside DrawBarBack's track, 0.04 in from its ends and 0.08 from its top and bottom, with
  // the corner equal to the half height for round ends.
  const Shape fill = RoundedBox({w * 0.5F, 0.5F}, {w * 0.5F - 0.08F, 0.3F}, 0.3F);
  canvas.Fill(fill, LinearGradient({0.0F, 0.2F}, {0.0F, 0.8F}, {{0.0F, Hex(0xB6F55A)}, {0.5F, Hex(0x6BD83A)},
                                                                {1.0F, Hex(0x3EA62A)}}));
  canvas.Fill(Intersect(Offset(fill, -0.05F), RoundedBox({w * 0.5F, 0.33F}, {w, 0.07F}, 0.0F)), WithAlpha(kWhite, 0.5F),
              canvas.Pixel() * 2.0F);
}

void DrawSparkParticle(Canvas& canvas) {
  canvas.Fill(Circle(kCentre, 0.3F), WithAlpha(kWhite, 0.35F), 0.35F);
  DrawTwinkle(canvas, kCentre, 0.46F, kWhite);
  canvas.Fill(Circle(kCentre, 0.07F), kWhite, 0.04F);
}

void DrawCircleParticle(Canvas& canvas) {
  // Alpha reaches 0 exactly at the circle's radius, so no rim shows.
  canvas.Fill(Circle(kCentre, 0.46F), RadialGradient(kCentre, 0.46F, {{0.0F, kWhite}, {0.5F, WithAlpha(kWhite, 0.85F)},
                                                                       {1.0F, WithAlpha(kWhite, 0.0F)}}));
}

void DrawShardParticle(Canvas& canvas) {
  const Vec2 a{0.22F, 0.3F};
  const Vec2 b{0.8F, 0.18F};
  const Vec2 c{0.58F, 0.84F};
  // Has to stay inside the triangle a, b, c: the three facets meet here and would overlap
  // otherwise.
  const Vec2 m{0.55F, 0.45F};
  canvas.Fill(Polygon({a, b, m}), Hex(0xFFFFFF), canvas.Pixel());
  canvas.Fill(Polygon({b, c, m}), Hex(0xC9CCD8), canvas.Pixel());
  canvas.Fill(Polygon({c, a, m}), Hex(0xE6E8F0), canvas.Pixel());
}

void DrawStarParticle(Canvas& canvas) {
  const Shape star = Star({0.5F, 0.53F}, 0.46F, 5, 0.48F, 0.05F);
  canvas.Fill(Offset(star, 0.03F), WithAlpha(kWhite, 0.35F), 0.06F);
  canvas.Fill(star, LinearGradient({0.0F, 0.1F}, {0.0F, 0.95F}, {{0.0F, kWhite}, {1.0F, Hex(0xE8E8F0)}}));
  // The shrunk copy shifted down and right leaves a bright line, widest on the upper left edges.
  canvas.Fill(Subtract(star, Translate(Offset(star, -0.02F), {0.03F, 0.04F})), WithAlpha(kWhite, 0.9F), canvas.Pixel());
}

}  // namespace jollop::frontend::art
