// Small 2-D vector and rectangle types used by the procedural art.
#pragma once

#include <algorithm>
#include <cmath>

namespace jollop::frontend::art {

// Serves as both point and offset. With y pointing down, positive angles turn clockwise on screen.
struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// Positive when b lies clockwise of a on screen: right (1, 0) with down (0, 1) gives 1.
constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
// A vector too short to have a direction yields zero instead of a division by almost nothing.
inline Vec2 Normalize(Vec2 a) {
  const float len = Length(a);
  return len > 1e-12F ? a / len : Vec2{0.0F, 0.0F};
}
inline Vec2 Rotate(Vec2 a, float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}

constexpr float Clamp01(float v) { return v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v); }
// t is not clamped, so values outside 0..1 extrapolate beyond a and b.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// The edges must differ, or this divides by zero. A quarter of the way gives 0.0625 * 2.5 = 0.156,
// and halfway gives 0.5.
inline float SmoothStep(float edge0, float edge1, float v) {
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3.0F - 2.0F * t);
}

inline constexpr float kPi = 3.14159265358979F;

// Axis-aligned box in drawing units; used to limit how many pixels a fill visits.
struct Rect {
  float x0 = 0.0F;
  float y0 = 0.0F;
  float x1 = 0.0F;
  float y1 = 0.0F;

  // Large but finite limits, so growing or moving this box still gives ordinary numbers.
  static Rect Everything() { return {-1e6F, -1e6F, 1e6F, 1e6F}; }
  static Rect Around(Vec2 c, Vec2 half) { return {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y}; }
  Rect Grown(float by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  Rect Moved(Vec2 by) const { return {x0 + by.x, y0 + by.y, x1 + by.x, y1 + by.y}; }
  Rect United(const Rect& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  // Boxes that don't overlap give an inverted result: x ranges 0..1 and 2..3 yield x0 = 2, x1 = 1.
  // Treat x1 < x0 or y1 < y0 as empty.
  Rect Intersected(const Rect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

}  // namespace jollop::frontend::art
