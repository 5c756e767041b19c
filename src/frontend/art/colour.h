// Colours (straight alpha, 0..1 floats) and the paints that colour a filled shape.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "frontend/art/geometry.h"

namespace jollop::frontend::art {

struct Color {
  float r = 0.0F;
  float g = 0.0F;
  float b = 0.0F;
  float a = 1.0F;
};

// 0xRRGGBB with an optional alpha.
constexpr Color Hex(std::uint32_t rgb, float alpha = 1.0F) {
  return {static_cast<float>((rgb >> 16) & 0xFFU) / 255.0F, static_cast<float>((rgb >> 8) & 0xFFU) / 255.0F,
          static_cast<float>(rgb & 0xFFU) / 255.0F, alpha};
}
constexpr Color Mix(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
constexpr Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }
constexpr Color Lighten(Color c, float t) { return Mix(c, Color{1.0F, 1.0F, 1.0F, c.a}, t); }
// Darkening also deepens saturation a little, which keeps shadows of bright colours rich.
Color Darken(Color c, float t);
// Hue in turns (0..1), saturation and value 0..1.
Color Hsv(float hue, float saturation, float value, float alpha = 1.0F);

inline constexpr Color kWhite{1.0F, 1.0F, 1.0F, 1.0F};
inline constexpr Color kBlack{0.0F, 0.0F, 0.0F, 1.0F};

struct ColorStop {
  float at;
  Color color;
};

// A paint gives the colour at a point; `distance` is the shape's signed distance there
// (negative inside), so a paint can shade by depth without evaluating the shape again.
using Paint = std::function<Color(Vec2 point, float distance)>;

Paint Solid(Color c);
// Colour along the line from `from` to `to`, clamped at both ends.
Paint LinearGradient(Vec2 from, Vec2 to, std::vector<ColorStop> stops);
Paint RadialGradient(Vec2 centre, float radius, std::vector<ColorStop> stops);
Color SampleStops(const std::vector<ColorStop>& stops, float t);

}  // namespace jollop::frontend::art
