/*
 * Supplies the arithmetic behind node placement and rectangle layout. Affine::Make turns a local
 * position, angle and scale into a matrix, the product chains a parent with its child, and Inverse
 * takes world points back to local space. Depth stays outside the 2x2 part: z is just scaled and
 * offset, so rotation does not affect it.
 */
#pragma once
// Small value types shared by the engine: vectors, colours, rectangles.
#include <cmath>

namespace jollop::engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Implicit on purpose of use: a Vec2 can be passed where a Vec3 is expected, with z 0.
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
};

inline float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float Distance(Vec3 a, Vec3 b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
// t is not clamped, so Lerp(10, 20, 1.5) gives 25.
inline constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// An axis-aligned rectangle given by its lower-left corner and size (y grows upwards).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + width, y + height}; }
  constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
  // All four edges count as inside, so a point on the shared edge of two touching rectangles is in
  // both.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A 2-D affine transform (rotation about z only) with a separate z offset and scale, which is
// all a layered 2-D game needs.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a*x + c*y + tx ; y' = b*x + d*y + ty
  float tz = 0, sz = 1;

  static Affine Make(Vec3 position, float rotationDeg, Vec3 scale) {
    // Scale applies first, then rotation, then the offset: with scale (2, 1) and 90 degrees, the
    // point (1, 0) goes to (0, 2) plus the position.
    const float rad = rotationDeg * 3.14159265358979323846f / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y, position.z, scale.z};
  }
  Affine operator*(const Affine& o) const {
    // The right operand applies first, so write parent * child. A child at x 3 under a parent with
    // scale 2 and offset 10 lands at 2 * 3 + 10 = 16.
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty, tz + sz * o.tz, sz * o.sz};
  }
  Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz}; }
  Vec3 ApplyVector(Vec3 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y, sz * v.z}; }
  Affine Inverse() const {
    const float det = a * d - b * c;
    // A zero determinant, as from a zero scale, gives a zero matrix instead of infinities.
    const float inv = det != 0 ? 1.0f / det : 0.0f;
    Affine r{d * inv, -b * inv, -c * inv, a * inv, 0, 0, 0, sz != 0 ? 1.0f / sz : 0.0f};
    // Uses the inverted 2x2 part, so it must follow it: scale 2 with offset 10 inverts to 0.5 and
    // -5, which takes 16 back to 3.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    r.tz = -r.sz * tz;
    return r;
  }
  // The angle of the transformed x axis, within -180 to 180, so 270 degrees reads back as -90.
  float RotationDeg() const { return std::atan2(b, a) * 180.0f / 3.14159265358979323846f; }
  // Lengths of the transformed axes, so the sign of a mirroring scale is lost.
  Vec2 Scale() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }
};

}  // namespace jollop::engine
