/*
 * Paints the board pieces, cell backgrounds and board tray from signed-distance shapes. Solid
 * pieces are built from back to front: shadow, a slightly grown silhouette as the outline, the
 * body over it, then details and gloss, so the order of the fills decides what stays visible.
 * Apart from the tray, which reads the canvas width, the drawers assume a unit square and rely on
 * the caller's view to place it. Softness values given as multiples of canvas.Pixel() keep a ramp
 * equally many pixels wide at any output size.
 */
#include "frontend/art/pieces.h"

#include <array>
#include <cmath>

#include "frontend/art/style.h"

namespace jollop::frontend::art {
namespace {

constexpr Vec2 kCentre = {0.5F, 0.5F};

// The order must match the cases in BlockShape, since one index selects both the colour and the
// silhouette.
constexpr std::array<std::uint32_t, kBlockColors> kBlockHex = {
    0xF23B4C,  // Block1 red
    0x2E8EF2,  // Block2 blue
    0x46C23A,  // Block3 green
    0xFFD41F,  // Block4 yellow
    0xA650E8,  // Block5 purple
    0xFF7418,  // Block6 orange
};

// Spherical shading for round pieces: light centre up-left, dark rim down-right.
Paint SpherePaint(Vec2 centre, float radius, Color base) {
  // The highlight sits about 0.53 radii from the centre, so the far rim is about 1.53 radii away
  // from it. Dividing by 1.55 radii below puts that rim at t = 0.99, almost the darkest tone.
  const Vec2 hot = centre + Vec2{-radius * 0.35F, -radius * 0.4F};
  // Both tones are worked out once here because the returned paint runs for every pixel.
  const Color light = Lighten(base, 0.35F);
  const Color dark = Darken(base, 0.35F);
  return [=](Vec2 p, float) {
    // Light fades into the base until t = 0.55, while the dark tone starts at 0.45. The small
    // overlap avoids a flat ring of plain base colour.
    const float t = Clamp01(Length(p - hot) / (radius * 1.55F));
    return Mix(light, Mix(base, dark, SmoothStep(0.45F, 1.0F, t)), SmoothStep(0.0F, 0.55F, t));
  };
}

}  // namespace

// The index wraps around, so 6 gives red again, but it must not be negative: the remainder would
// turn into a huge array position.
Color BlockColor(int index) { return Hex(kBlockHex[static_cast<std::size_t>(index % kBlockColors)]); }

Shape BlockShape(int index) {
  switch (index % kBlockColors) {
    case 0: return Heart({0.5F, 0.52F}, 0.425F);
    case 1: return Circle(kCentre, 0.405F);
    case 2: return RegularPolygon({0.5F, 0.575F}, 0.5F, 3, 0.1F);
    case 3: return Star({0.5F, 0.53F}, 0.475F, 5, 0.56F, 0.055F);
    case 4: return RegularPolygon(kCentre, 0.47F, 4, 0.085F);
    default: return RoundedBox(kCentre, {0.385F, 0.385F}, 0.12F);
  }
}

void DrawBlock(Canvas& canvas, int index) {
  GlossStyle style;
  style.facet = 0.55F;
  DrawGlossy(canvas, BlockShape(index), BlockColor(index), style);
}

void DrawBall(Canvas& canvas) {
  const float r = 0.39F;
  const Shape ball = Circle(kCentre, r);
  GlossStyle style;
  DrawShadow(canvas, ball, style);
  // The grown silhouette is filled whole; the ball painted next covers all but a rim of it.
  canvas.Fill(Offset(ball, style.outline), Hex(0x35205A));
  // Beach-ball panels radiate from a pole tipped towards the viewer's upper left.
  const Vec2 pole = kCentre + Vec2{-0.07F, -0.1F};
  const std::array<Color, 6> panel = {Hex(0xFF4D5E), Hex(0xFFF6E8), Hex(0x3A9BFF),
                                      Hex(0xFFF6E8), Hex(0xFFCC2E), Hex(0xFFF6E8)};
  // With white as the base, this paint yields greys from 1.0 down to 0.65, which serve below as a
  // brightness factor.
  const Paint shade = SpherePaint(kCentre, r, kWhite);
  canvas.Fill(ball, [=](Vec2 p, float) {
    const Vec2 q = p - pole;
    // The angle becomes a fraction of a turn, and the length term adds 0.35 turns per unit of
    // distance, which bends the panel seams into curves. A point 0.2 to the right of the pole
    // gives 0.5 + 0.07 = 0.57, and 0.57 * 6 = 3.42 selects panel 3.
    float a = std::atan2(q.y, q.x) / (2.0F * kPi) + 0.5F + Length(q) * 0.35F;
    a -= std::floor(a);
    const Color base = panel[static_cast<std::size_t>(a * 6.0F) % 6];
    const Color s = shade(p, 0.0F);
    // The fixed 0.35 share keeps the dark side coloured: at grey 0.65 the factor is still 0.77.
    return Color{base.r * (0.35F + 0.65F * s.r), base.g * (0.35F + 0.65F * s.g), base.b * (0.35F + 0.65F * s.b), 1.0F};
  });
  // The cap hides the point where all six panels meet.
  canvas.Fill(Circle(pole, 0.065F), Hex(0xFFF6E8));
  canvas.Fill(Ring(pole, 0.065F, 0.008F), Hex(0xD9CFC4));
  GlossStyle gloss;
  gloss.bevel = 0.06F;
  DrawGloss(canvas, ball, gloss);
}

void DrawStone(Canvas& canvas) {
  // An irregular rounded boulder.
  const std::array<float, 9> radii = {0.40F, 0.37F, 0.41F, 0.36F, 0.39F, 0.34F, 0.38F, 0.35F, 0.40F};
  std::vector<Vec2> pts;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    const float a = -kPi / 2.0F + 2.0F * kPi * static_cast<float>(i) / static_cast<float>(radii.size());
    // Points start at the top and are placed 0.05 short, because the Offset below grows the
    // outline by that much and rounds its corners. The first one lands at y = 0.54 - 0.94 * 0.35 =
    // 0.211.
    pts.push_back(Vec2{0.5F, 0.54F} + Vec2{std::cos(a) * 1.08F, std::sin(a) * 0.94F} * (radii[i] - 0.05F));
  }
  const Shape rock = Offset(Polygon(pts), 0.05F);
  GlossStyle style;
  style.gloss = 0.3F;
  style.bevel = 0.09F;
  style.top_light = 0.3F;
  style.bottom_dark = 0.25F;
  DrawShadow(canvas, rock, style);
  canvas.Fill(Offset(rock, style.outline), Hex(0x3B3A4A));
  DrawBody(canvas, rock, Hex(0x9A98A8), style);
  // Flat facets and cracks give it a chiselled look.
  canvas.Fill(Intersect(Polygon({{0.2F, 0.3F}, {0.55F, 0.22F}, {0.47F, 0.48F}, {0.22F, 0.52F}}), Offset(rock, -0.07F)),
              Hex(0xC4C2D0, 0.55F), canvas.Pixel() * 3.0F);
  canvas.Fill(Intersect(Polygon({{0.58F, 0.52F}, {0.82F, 0.5F}, {0.74F, 0.78F}, {0.5F, 0.8F}}), Offset(rock, -0.06F)),
              Hex(0x6E6C80, 0.45F), canvas.Pixel() * 3.0F);
  // Jagged cracks running in from the rim, each with a lit lip below it.
  auto crack = [&](std::vector<Vec2> pts, float width) {
    std::vector<Shape> dark;
    std::vector<Shape> lip;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      // Each segment is thinner than the one before. The five-point crack goes from 0.012 * 0.9 =
      // 0.0108 down to 0.012 * 0.6 = 0.0072.
      const float w = width * (1.0F - 0.5F * static_cast<float>(i) / static_cast<float>(pts.size()));
      dark.push_back(Capsule(pts[i - 1], pts[i], w));
      lip.push_back(Capsule(pts[i - 1] + Vec2{0.006F, 0.01F}, pts[i] + Vec2{0.006F, 0.01F}, w * 0.6F));
    }
    // The segments are joined into one shape first; filled one by one, this translucent colour
    // would build up where they meet. The lip goes down before the dark line so that only its
    // shifted edge shows.
    canvas.Fill(Intersect(Union(std::move(lip)), Offset(rock, -0.03F)), Hex(0xD6D4E0, 0.55F));
    canvas.Fill(Intersect(Union(std::move(dark)), Offset(rock, -0.03F)), Hex(0x4A4858));
  };
  crack({{0.8F, 0.3F}, {0.7F, 0.37F}, {0.73F, 0.44F}, {0.63F, 0.5F}, {0.65F, 0.56F}}, 0.012F);
  crack({{0.22F, 0.7F}, {0.3F, 0.66F}, {0.29F, 0.6F}, {0.36F, 0.57F}}, 0.01F);
  for (Vec2 s : {Vec2{0.33F, 0.66F}, Vec2{0.72F, 0.34F}, Vec2{0.42F, 0.74F}, Vec2{0.66F, 0.27F}}) {
    canvas.Fill(Circle(s, 0.016F), Hex(0x6E6C80, 0.7F));
  }
  DrawGloss(canvas, rock, style);
}

void DrawCollectable(Canvas& canvas) {
  // A wrapped gift box with a golden ribbon and bow.
  GlossStyle style;
  style.bevel = 0.05F;
  const Shape box = RoundedBox({0.5F, 0.64F}, {0.3F, 0.22F}, 0.06F);
  const Shape lid = RoundedBox({0.5F, 0.43F}, {0.35F, 0.085F}, 0.05F);
  // Joining box and lid gives them one shared shadow and one outer outline, with no outline drawn
  // between them.
  const Shape all = Union(box, lid);
  DrawShadow(canvas, all, style);
  const Color teal = Hex(0x19C3B8);
  const Color gold = Hex(0xFFD23A);
  canvas.Fill(Offset(all, style.outline), OutlineColor(teal));
  DrawBody(canvas, box, teal, style);
  DrawBody(canvas, lid, Lighten(teal, 0.1F), style);
  // Ribbon: a vertical band over box and lid.
  const Shape band = Intersect(RoundedBox({0.5F, 0.6F}, {0.07F, 0.4F}, 0.0F), all);
  canvas.Fill(Offset(band, 0.012F), Hex(0x9A5200));
  DrawBody(canvas, band, gold, style);
  // Bow: two loops and a knot, above the lid.
  const Shape loop_l = RotateAbout(Ellipse({0.36F, 0.27F}, {0.13F, 0.075F}), {0.36F, 0.27F}, 0.45F);
  // Mirror image of the left loop about x = 0.5, so both the centre and the angle have to change
  // together.
  const Shape loop_r = RotateAbout(Ellipse({0.64F, 0.27F}, {0.13F, 0.075F}), {0.64F, 0.27F}, -0.45F);
  const Shape bow = Union(loop_l, loop_r);
  canvas.Fill(Offset(bow, style.outline), Hex(0x9A5200));
  DrawBody(canvas, bow, gold, style);
  canvas.Fill(Union(Ellipse({0.36F, 0.285F}, {0.04F, 0.016F}), Ellipse({0.64F, 0.285F}, {0.04F, 0.016F})),
              Hex(0xB86A00, 0.85F), canvas.Pixel() * 1.5F);
  // Comes after the loops because it covers the place where their inner ends meet.
  const Shape knot = RoundedBox({0.5F, 0.32F}, {0.06F, 0.055F}, 0.03F);
  canvas.Fill(Offset(knot, style.outline), Hex(0x9A5200));
  DrawBody(canvas, knot, Lighten(gold, 0.1F), style);
  // Polka dots on the box.
  for (Vec2 d : {Vec2{0.3F, 0.58F}, Vec2{0.7F, 0.58F}, Vec2{0.33F, 0.75F}, Vec2{0.68F, 0.76F}}) {
    canvas.Fill(Circle(d, 0.03F), Lighten(teal, 0.45F));
  }
  DrawGloss(canvas, box, style);
  // A copy, so the weaker gloss applies to the lid alone.
  GlossStyle lid_gloss = style;
  lid_gloss.gloss = 0.8F;
  DrawGloss(canvas, lid, lid_gloss);
}

void DrawLineBomb(Canvas& canvas, bool vertical) {
  // A double-ended rocket lying along the line it clears. Designed horizontally; the
  // vertical one is the same shapes transposed (the light still comes from the upper left).
  auto orient = [&](Shape s) { return vertical ? Transpose(std::move(s), kCentre) : s; };
  // The same mirroring for single points: (x, y) becomes (y, x), which matches a transpose about
  // the centre.
  auto at = [&](Vec2 p) { return vertical ? Vec2{p.y, p.x} : p; };
  GlossStyle style;
  style.bevel = 0.06F;
  const Shape body = orient(RoundedBox(kCentre, {0.26F, 0.14F}, 0.11F));
  // The base at x = 0.27 lies inside the body, which starts at 0.24, so no gap opens between them.
  // The body is painted after the tips and hides their bases.
  const Shape tip_l = orient(Offset(Polygon({{0.05F, 0.5F}, {0.27F, 0.31F}, {0.27F, 0.69F}}), 0.025F));
  const Shape tip_r = orient(Offset(Polygon({{0.95F, 0.5F}, {0.73F, 0.31F}, {0.73F, 0.69F}}), 0.025F));
  // Speed streaks above and below the body, drawn apart from it.
  const Shape streaks = orient(Union({Capsule({0.34F, 0.27F}, {0.6F, 0.27F}, 0.022F),
                                      Capsule({0.4F, 0.73F}, {0.66F, 0.73F}, 0.022F)}));
  // The streaks are left out, so they cast no shadow and don't join the rocket's outline.
  const Shape all = Union({body, tip_l, tip_r});
  DrawShadow(canvas, all, style);
  canvas.Fill(Offset(streaks, 0.012F), Hex(0x4A1830, 0.5F), canvas.Pixel() * 1.5F);
  canvas.Fill(streaks, Hex(0xFFF3DC, 0.95F));
  const Color red = Hex(0xF2414E);
  const Color cream = Hex(0xFFF3DC);
  const Color gold = Hex(0xFFC52B);
  canvas.Fill(Offset(all, style.outline), Hex(0x4A1830));
  DrawBody(canvas, Union(tip_l, tip_r), gold, style);
  DrawBody(canvas, body, red, style);
  // Cream bands near both ends and a porthole in the middle.
  const Shape bands = Intersect(body, orient(Union(RoundedBox({0.33F, 0.5F}, {0.03F, 0.2F}, 0.0F),
                                                  RoundedBox({0.67F, 0.5F}, {0.03F, 0.2F}, 0.0F))));
  DrawBody(canvas, bands, cream, style);
  const Vec2 port = at({0.5F, 0.5F});
  canvas.Fill(Circle(port, 0.075F), Hex(0x4A1830));
  canvas.Fill(Circle(port, 0.058F), RadialGradient(port + Vec2{-0.02F, -0.02F}, 0.08F,
                                                    {{0.0F, Hex(0xD8F4FF)}, {1.0F, Hex(0x3E9CFF)}}));
  canvas.Fill(Circle(port + Vec2{-0.02F, -0.022F}, 0.016F), WithAlpha(kWhite, 0.9F));
  DrawGloss(canvas, body, style);
}

void DrawDynamite(Canvas& canvas) {
  GlossStyle style;
  style.bevel = 0.05F;
  const Color red = Hex(0xE8383F);
  std::vector<Shape> sticks;
  const std::array<float, 3> xs = {0.32F, 0.5F, 0.68F};
  const std::array<float, 3> tilt = {-0.16F, 0.0F, 0.16F};
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec2 c = {xs[i], 0.6F + (i == 1 ? -0.03F : 0.0F)};
    // All three sticks turn about one point below them, which makes them fan out. The middle stick
    // sits 0.03 higher.
    sticks.push_back(RotateAbout(RoundedBox(c, {0.085F, 0.25F}, 0.06F), {0.5F, 0.9F}, tilt[i]));
  }
  const Shape bundle = Union(sticks);
  // Fuse: a curve from the middle stick's top, ending in a spark.
  const Shape fuse = Union({Capsule({0.5F, 0.33F}, {0.53F, 0.22F}, 0.017F), Capsule({0.53F, 0.22F}, {0.6F, 0.15F}, 0.017F),
                            Capsule({0.6F, 0.15F}, {0.69F, 0.13F}, 0.017F)});
  DrawShadow(canvas, bundle, style);
  // The fuse is drawn before the sticks. It starts at y = 0.33, just inside the middle stick's top
  // at 0.32, so its lower end is hidden.
  canvas.Fill(Offset(fuse, 0.02F), Hex(0x3A2018));
  canvas.Fill(fuse, Hex(0xB08A5C));
  canvas.Fill(Offset(bundle, style.outline), OutlineColor(red));
  // Back sticks first so the middle one overlaps them.
  for (std::size_t i : {0U, 2U, 1U}) {
    // Each stick repeats its own outline, which draws the dividing lines that the bundle outline
    // lacks.
    canvas.Fill(Offset(sticks[i], style.outline), OutlineColor(red));
    DrawBody(canvas, sticks[i], i == 1 ? red : Darken(red, 0.06F), style);
    GlossStyle g = style;
    g.gloss = 0.7F;
    DrawGloss(canvas, sticks[i], g);
  }
  // Binding strap across the bundle.
  const Shape strap = Intersect(Offset(bundle, 0.01F), RoundedBox({0.5F, 0.66F}, {0.4F, 0.045F}, 0.0F));
  canvas.Fill(Offset(strap, 0.012F), Hex(0x3A2018));
  DrawBody(canvas, strap, Hex(0x5B3A2A), style);
  canvas.Fill(RoundedBox({0.5F, 0.66F}, {0.04F, 0.035F}, 0.012F), Hex(0xFFC52B));
  // Spark at the fuse tip.
  const Vec2 spark = {0.71F, 0.13F};
  // With softness equal to the radius, the glow is full up to 0.05 from the spark and fades out at
  // 0.15.
  canvas.Fill(Circle(spark, 0.1F), Hex(0xFFB02E, 0.45F), 0.1F);
  canvas.Fill(Star(spark, 0.085F, 8, 0.45F, 0.004F), Hex(0xFFD23A));
  canvas.Fill(Star(spark, 0.05F, 8, 0.5F, 0.003F), Hex(0xFFF8D8));
}

void DrawColorBomb(Canvas& canvas) {
  // A glossy sphere swirling with the block colours.
  const float r = 0.39F;
  const Shape ball = Circle(kCentre, r);
  GlossStyle style;
  DrawShadow(canvas, ball, style);
  canvas.Fill(Offset(ball, style.outline), Hex(0x2A1850));
  const Paint shade = SpherePaint(kCentre, r, kWhite);
  canvas.Fill(ball, [=](Vec2 p, float) {
    const Vec2 q = p - kCentre;
    const float rad = Length(q) / r;
    // Adding a share of the radius twists the colour sectors into a spiral of 0.55 turns from
    // centre to rim. The angle part can be negative, which the floor below wraps into 0..1.
    float hue = std::atan2(q.y, q.x) / (2.0F * kPi) + rad * 0.55F;
    hue -= std::floor(hue);
    // Soft bands: a bright stripe of each hue with a darker seam between them.
    const float band = hue * 6.0F;
    // 0 in the middle of a stripe and 1 at its borders. Darkening starts at 0.6, so it touches the
    // outer fifth on each side of a stripe.
    const float seam = std::abs(band - std::floor(band) - 0.5F) * 2.0F;
    // Rounding down gives each stripe a single hue. Hue 0.40 makes band 2.4, so the stripe uses 2
    // / 6 + 0.02 = 0.353, a green, and its seam value of 0.2 leaves it undarkened.
    const Color c = Hsv(std::floor(band) / 6.0F + 0.02F, 0.78F, 1.0F);
    const Color s = shade(p, 0.0F);
    const float k = (0.3F + 0.7F * s.r) * (1.0F - 0.25F * SmoothStep(0.6F, 1.0F, seam));
    return Color{c.r * k, c.g * k, c.b * k, 1.0F};
  });
  // Dark glassy core with a star in the middle.
  canvas.Fill(Circle(kCentre, 0.13F), Hex(0x2A1850, 0.9F), canvas.Pixel() * 2.0F);
  canvas.Fill(Star(kCentre, 0.11F, 5, 0.5F, 0.01F),
              LinearGradient({0.5F, 0.4F}, {0.5F, 0.6F}, {{0.0F, kWhite}, {1.0F, Hex(0xFFE27A)}}));
  GlossStyle gloss;
  gloss.bevel = 0.06F;
  DrawGloss(canvas, ball, gloss);
  DrawTwinkle(canvas, {0.78F, 0.24F}, 0.08F, WithAlpha(kWhite, 0.95F));
}

void DrawIce(Canvas& canvas) {
  // A translucent frosted slab over the whole cell.
  const Shape slab = RoundedBox(kCentre, {0.47F, 0.47F}, 0.1F);
  const Color ice = Hex(0xBDEBFF);
  // Border band only: the inside stays translucent so the piece below shows through.
  canvas.Fill(Subtract(Offset(slab, 0.012F), Offset(slab, -0.004F)), Hex(0x5FB8E8, 0.85F));
  const float eps = canvas.Pixel();
  // slab is captured by reference, so this paint is only valid while DrawIce is running and must
  // not be stored.
  canvas.Fill(slab, [=, &slab](Vec2 p, float d) {
    const float t = Clamp01(p.y);
    Color c = WithAlpha(Mix(Lighten(ice, 0.4F), ice, t), 0.42F + 0.1F * t);
    const float depth = -d;
    if (depth < 0.08F) {
      // Strongest at the border and gone 0.08 inside; at depth 0.04 it is 0.5. Edges facing the
      // light go white, the others go blue, which makes the flat slab look bevelled.
      const float edge = 1.0F - SmoothStep(0.0F, 0.08F, depth);
      const float lit = Dot(Normal(slab, p, d, eps), kLight);
      c = lit > 0.0F ? Mix(c, WithAlpha(kWhite, 0.95F), edge * lit)
                     : Mix(c, Hex(0x7CC8EE, 0.85F), edge * -lit * 0.8F);
    }
    return c;
  });
  // Diagonal glints and frosty cracks.
  const Shape glints = Intersect(Union(Capsule({0.16F, 0.5F}, {0.5F, 0.16F}, 0.035F),
                                       Capsule({0.3F, 0.6F}, {0.6F, 0.3F}, 0.014F)),
                                 Offset(slab, -0.04F));
  canvas.Fill(glints, WithAlpha(kWhite, 0.6F), canvas.Pixel() * 1.5F);
  // Three cracks branch from (0.62, 0.62), and a fourth continues from the end of the first. One
  // union keeps the translucent white even at the joints.
  const Shape cracks = Union({Capsule({0.62F, 0.62F}, {0.8F, 0.7F}, 0.007F), Capsule({0.62F, 0.62F}, {0.7F, 0.84F}, 0.007F),
                              Capsule({0.62F, 0.62F}, {0.55F, 0.76F}, 0.006F), Capsule({0.8F, 0.7F}, {0.86F, 0.66F}, 0.005F)});
  canvas.Fill(cracks, WithAlpha(kWhite, 0.85F));
  DrawTwinkle(canvas, {0.24F, 0.24F}, 0.07F, WithAlpha(kWhite, 0.95F));
}

void DrawIceCube(Canvas& canvas) {
  // Must stay the same shape as the slab in DrawIce, which is laid on top of it.
  const Shape cube = RoundedBox(kCentre, {0.47F, 0.47F}, 0.1F);
  GlossStyle style;
  // The style is used only for the shadow; the border comes from DrawIce.
  style.outline = 0.0F;
  DrawShadow(canvas, cube, style);
  // This opaque body shows through the translucent slab, so the cube looks solid with no piece
  // behind it.
  canvas.Fill(cube, LinearGradient({0.0F, 0.05F}, {0.0F, 0.95F}, {{0.0F, Hex(0x8FD8FA)}, {1.0F, Hex(0x3FA6E6)}}));
  DrawIce(canvas);
}

void DrawEmpty(Canvas& canvas) {
  // A recessed slot: dark, with an inner shadow along its top edge.
  const Shape slot = RoundedBox(kCentre, {0.46F, 0.46F}, 0.1F);
  canvas.Fill(slot, Hex(0x1E1638));  // opaque: nothing behind the board shows through a hole
  // Subtracting a copy moved down by 0.06 leaves a strip along the top edge, where the shadow
  // falls.
  canvas.Fill(Subtract(slot, Translate(slot, {0.0F, 0.06F})), Hex(0x0C0820, 0.45F), canvas.Pixel() * 4.0F);
  canvas.Fill(Outline(slot, 0.006F), Hex(0xFFFFFF, 0.08F));
}

void DrawCell(Canvas& canvas, bool dark) {
  // Board tiles: soft lavender-blue, two alternating tones, slightly pillowed.
  const Shape tile = RoundedBox(kCentre, {0.49F, 0.49F}, 0.07F);
  const Color base = dark ? Hex(0x5D63B8) : Hex(0x6C74C8);
  canvas.Fill(tile, LinearGradient({0.5F, 0.0F}, {0.5F, 1.0F},
                                   {{0.0F, WithAlpha(Lighten(base, 0.06F), 0.97F)}, {1.0F, WithAlpha(base, 0.97F)}}));
  // The copy moved down leaves a light strip at the top; the next line moves it up and leaves a
  // dark strip at the bottom.
  canvas.Fill(Subtract(tile, Translate(tile, {0.0F, 0.025F})), Hex(0xFFFFFF, 0.10F), canvas.Pixel() * 2.0F);
  canvas.Fill(Subtract(tile, Translate(tile, {0.0F, -0.025F})), Hex(0x20184A, 0.16F), canvas.Pixel() * 2.0F);
}

void DrawBoardBack(Canvas& canvas) {
  const float w = canvas.UnitWidth();
  // Built from the real width, so the margin stays 0.04 on every side: at w = 2 the centre is 1.0
  // and the half-width 0.96.
  const Shape tray = RoundedBox({w * 0.5F, 0.5F}, {w * 0.5F - 0.04F, 0.46F}, 0.1F);
  canvas.Fill(Translate(Offset(tray, 0.01F), {0.0F, 0.02F}), Hex(0x140C34, 0.35F), 0.04F);
  canvas.Fill(Offset(tray, 0.018F), Hex(0xFFFFFF, 0.55F));
  canvas.Fill(Offset(tray, 0.006F), Hex(0x2A1F66, 0.9F));
  canvas.Fill(tray, LinearGradient({0.0F, 0.04F}, {0.0F, 0.96F}, {{0.0F, Hex(0x3A2D85, 0.82F)}, {1.0F, Hex(0x2C2170, 0.82F)}}));
  canvas.Fill(Subtract(tray, Translate(tray, {0.0F, 0.03F})), Hex(0x0C0826, 0.35F), canvas.Pixel() * 3.0F);
}

}  // namespace jollop::frontend::art
