/*
 * Builds shapes as closures that return a signed distance, negative inside, each paired with a
 * bounding box. Primitives capture their parameters by value, and operations move the distance
 * functions of their inputs into a new closure, so a combined shape owns its whole tree and
 * outlives its inputs. Sampling then runs from the outermost closure inwards. The boolean
 * operations use min and max, which keep the sign right but can misstate distances away from the
 * edge.
 */
#include "frontend/art/shape.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace jollop::frontend::art {
namespace {

// The box starts inside out so that the first point sets all four edges; an empty list gives it
// back that way.
Rect BoundsOf(const std::vector<Vec2>& pts) {
  Rect r{1e6F, 1e6F, -1e6F, -1e6F};
  for (const Vec2& p : pts) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

// Takes the smallest squared distance to the edges and a single root at the end. The list must not
// be empty, since v[0] is read first.
float PolygonDistance(const std::vector<Vec2>& v, Vec2 p) {
  float d = Dot(p - v[0], p - v[0]);
  float s = 1.0F;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec2 e = v[j] - v[i];
    const Vec2 w = p - v[i];
    // Clamping the projection keeps the nearest point on the edge itself; neighbouring points must
    // differ, as Dot(e, e) is the divisor.
    const Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
    d = std::min(d, Dot(b, b));
    const bool c1 = p.y >= v[i].y;
    const bool c2 = p.y < v[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    // Flips the sign once for each edge crossed by a ray along x, whichever way the edge runs, so
    // an odd number of crossings means inside.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

}  // namespace

Shape Circle(Vec2 centre, float radius) {
  return {[=](Vec2 p) { return Length(p - centre) - radius; }, Rect::Around(centre, {radius, radius})};
}

Shape Ellipse(Vec2 centre, Vec2 radii) {
  // Close to exact near the edge, which is all anti-aliasing and soft edges need.
  const float m = std::min(radii.x, radii.y);
  return {[=](Vec2 p) {
            const Vec2 q = {(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
            return (Length(q) - 1.0F) * m;
          },
          Rect::Around(centre, radii)};
}

Shape RoundedBox(Vec2 centre, Vec2 half, float corner) {
  // Capped at the smaller half size, where the short sides become half circles.
  corner = std::min({corner, half.x, half.y});
  return {[=](Vec2 p) {
            const Vec2 q = {std::abs(p.x - centre.x) - half.x + corner, std::abs(p.y - centre.y) - half.y + corner};
            const Vec2 outside = {std::max(q.x, 0.0F), std::max(q.y, 0.0F)};
            // The first term measures outside the inner box and the second inside it; at least one
            // of them is zero at each point.
            return Length(outside) + std::min(std::max(q.x, q.y), 0.0F) - corner;
          },
          Rect::Around(centre, half)};
}

Shape Capsule(Vec2 a, Vec2 b, float radius) {
  Rect r = BoundsOf({a, b}).Grown(radius);
  return {[=](Vec2 p) {
            const Vec2 pa = p - a;
            const Vec2 ba = b - a;
            // The floor lets a and b coincide: h becomes 0 and the result is a circle.
            const float h = Clamp01(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-12F));
            return Length(pa - ba * h) - radius;
          },
          r};
}

Shape Polygon(std::vector<Vec2> points) {
  const Rect r = BoundsOf(points);
  return {[pts = std::move(points)](Vec2 p) { return PolygonDistance(pts, p); }, r};
}

Shape RegularPolygon(Vec2 centre, float radius, int sides, float corner, float rotation) {
  std::vector<Vec2> pts;
  // Shrink the corners inwards so the rounded result keeps the asked radius.
  const float inner = radius - corner / std::cos(kPi / static_cast<float>(sides));
  for (int i = 0; i < sides; ++i) {
    const float a = rotation - kPi / 2.0F + 2.0F * kPi * static_cast<float>(i) / static_cast<float>(sides);
    pts.push_back(centre + Vec2{std::cos(a), std::sin(a)} * inner);
  }
  return Offset(Polygon(std::move(pts)), corner);
}

Shape Star(Vec2 centre, float radius, int points, float inner, float corner) {
  std::vector<Vec2> pts;
  // The offset below gives back one `corner`, so tips end 0.6 * corner short of `radius`: 0.47 and
  // 0.07 give 0.358, then 0.428.
  const float outer = radius - corner * 1.6F;
  for (int i = 0; i < points * 2; ++i) {
    const float a = -kPi / 2.0F + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float rr = (i % 2 == 0) ? outer : radius * inner;
    pts.push_back(centre + Vec2{std::cos(a), std::sin(a)} * rr);
  }
  return Offset(Polygon(std::move(pts)), corner);
}

Shape Heart(Vec2 centre, float half_width) {
  // The classic heart distance in a frame where the tip is at the origin and y points up;
  // that frame's heart spans x in [-0.604, 0.604] and y in [0, 1.104].
  const float s = half_width / 0.604F;
  const float top = centre.y - 0.552F * s;
  return {[=](Vec2 p) {
            Vec2 q = {std::abs(p.x - centre.x) / s, (top + 1.104F * s - p.y) / s};
            float d;
            // Above this diagonal the edge is a lobe's arc, centred at (0.25, 0.75); below it, the
            // nearer of the notch at (0, 1) and the straight side x = y decides.
            if (q.y + q.x > 1.0F) {
              d = Length(q - Vec2{0.25F, 0.75F}) - std::sqrt(2.0F) / 4.0F;
            } else {
              const Vec2 a = q - Vec2{0.0F, 1.0F};
              const float m = 0.5F * std::max(q.x + q.y, 0.0F);
              const Vec2 b = q - Vec2{m, m};
              d = std::sqrt(std::min(Dot(a, a), Dot(b, b))) * (q.x - q.y > 0.0F ? 1.0F : -1.0F);
            }
            return d * s;
          },
          Rect{centre.x - half_width, top, centre.x + half_width, top + 1.104F * s}};
}

Shape HalfPlane(Vec2 origin, Vec2 normal) {
  const Vec2 n = Normalize(normal);
  return {[=](Vec2 p) { return Dot(p - origin, n); }, Rect::Everything()};
}

Shape Ring(Vec2 centre, float radius, float half) {
  return {[=](Vec2 p) { return std::abs(Length(p - centre) - radius) - half; },
          Rect::Around(centre, {radius + half, radius + half})};
}

Shape Union(Shape a, Shape b) {
  const Rect r = a.bounds.United(b.bounds);
  return {[a = std::move(a.distance), b = std::move(b.distance)](Vec2 p) { return std::min(a(p), b(p)); }, r};
}

Shape Union(std::vector<Shape> shapes) {
  Rect r{1e6F, 1e6F, -1e6F, -1e6F};
  for (const Shape& s : shapes) r = r.United(s.bounds);
  return {[all = std::move(shapes)](Vec2 p) {
            // Stays at 1e6 for an empty list, which then counts as outside everywhere.
            float d = 1e6F;
            for (const Shape& s : all) d = std::min(d, s.distance(p));
            return d;
          },
          r};
}

Shape Intersect(Shape a, Shape b) {
  const Rect r = a.bounds.Intersected(b.bounds);
  return {[a = std::move(a.distance), b = std::move(b.distance)](Vec2 p) { return std::max(a(p), b(p)); }, r};
}

Shape Subtract(Shape a, Shape b) {
  const Rect r = a.bounds;
  return {[a = std::move(a.distance), b = std::move(b.distance)](Vec2 p) { return std::max(a(p), -b(p)); }, r};
}

Shape Offset(Shape a, float by) {
  // A shrunk shape keeps the old box, so bounds read after a negative offset are larger than the
  // shape.
  const Rect r = a.bounds.Grown(std::max(by, 0.0F));
  return {[a = std::move(a.distance), by](Vec2 p) { return a(p) - by; }, r};
}

Shape Outline(Shape a, float half) {
  const Rect r = a.bounds.Grown(half);
  return {[a = std::move(a.distance), half](Vec2 p) { return std::abs(a(p)) - half; }, r};
}

Shape Translate(Shape a, Vec2 by) {
  const Rect r = a.bounds.Moved(by);
  return {[a = std::move(a.distance), by](Vec2 p) { return a(p - by); }, r};
}

Shape ScaleAbout(Shape a, Vec2 centre, float factor) {
  const Rect b = a.bounds;
  const Rect r{centre.x + (b.x0 - centre.x) * factor, centre.y + (b.y0 - centre.y) * factor,
               centre.x + (b.x1 - centre.x) * factor, centre.y + (b.y1 - centre.y) * factor};
  // Dividing the point resizes the shape and multiplying the result restores drawing units;
  // `factor` must be positive.
  return {[a = std::move(a.distance), centre, factor](Vec2 p) { return a(centre + (p - centre) / factor) * factor; },
          r};
}

Shape RotateAbout(Shape a, Vec2 centre, float radians) {
  // Bounds: the rotated box's corners.
  const Rect b = a.bounds;
  Rect r{1e6F, 1e6F, -1e6F, -1e6F};
  for (Vec2 c : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y0}, Vec2{b.x0, b.y1}, Vec2{b.x1, b.y1}}) {
    const Vec2 q = centre + Rotate(c - centre, radians);
    r = r.United({q.x, q.y, q.x, q.y});
  }
  // A half-plane has no useful corners to rotate, so a box this wide goes back to being unbounded.
  if (b.x1 - b.x0 > 1e5F) r = Rect::Everything();
  return {[a = std::move(a.distance), centre, radians](Vec2 p) { return a(centre + Rotate(p - centre, -radians)); },
          r};
}

Shape Transpose(Shape a, Vec2 centre) {
  const Rect b = a.bounds;
  const Rect r{centre.x + (b.y0 - centre.y), centre.y + (b.x0 - centre.x), centre.x + (b.y1 - centre.y),
               centre.y + (b.x1 - centre.x)};
  return {[a = std::move(a.distance), centre](Vec2 p) {
            const Vec2 q = p - centre;
            return a(centre + Vec2{q.y, q.x});
          },
          r};
}

Shape Blend(Shape a, Shape b, float k) {
  const Rect r = a.bounds.United(b.bounds).Grown(k);
  return {[a = std::move(a.distance), b = std::move(b.distance), k](Vec2 p) {
            const float da = a(p);
            const float db = b(p);
            // Where both distances are equal, h is 0.5 and k / 4 is taken off; once they differ by
            // k, the plain minimum is left. k must not be 0.
            const float h = Clamp01(0.5F + 0.5F * (db - da) / k);
            return Lerp(db, da, h) - k * h * (1.0F - h);
          },
          r};
}

Vec2 Normal(const Shape& s, Vec2 p, float d, float eps) {
  // The differences are not divided by eps, because Normalize removes the scale.
  return Normalize({s(p + Vec2{eps, 0.0F}) - d, s(p + Vec2{0.0F, eps}) - d});
}

}  // namespace jollop::frontend::art
