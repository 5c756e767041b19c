/*
 * Colour arithmetic, and paints: callables that turn a point into a colour. Each gradient reduces
 * its point to one position, and SampleStops mixes the two stops around it. Paints capture copies
 * of their inputs, so they can outlive the call that built them.
 */
#include "frontend/sdl/art/colour.h"

#include <cmath>
#include <utility>

namespace jollop::frontend::art {

Color Darken(Color c, float t) {
  // At t = 0.5, channels 0.8 and 0.4 become 0.4 and 0.165: the lower one is first pushed down to
  // 0.33, then both are halved.
  const float mx = std::max({c.r, c.g, c.b});
  // Push channels away from the brightest one before scaling down.
  auto deepen = [&](float v) { return Clamp01(v - (mx - v) * 0.35F * t); };
  const float k = 1.0F - t;
  return {deepen(c.r) * k, deepen(c.g) * k, deepen(c.b) * k, c.a};
}

Color Hsv(float hue, float saturation, float value, float alpha) {
  // Whole turns drop out, so hue -0.25 acts as 0.75: sector 4, f 0.5.
  const float h = (hue - std::floor(hue)) * 6.0F;
  const int sector = static_cast<int>(h) % 6;
  const float f = h - std::floor(h);
  const float p = value * (1.0F - saturation);
  const float q = value * (1.0F - saturation * f);
  const float t = value * (1.0F - saturation * (1.0F - f));
  switch (sector) {
    case 0: return {value, t, p, alpha};
    case 1: return {q, value, p, alpha};
    case 2: return {p, value, t, alpha};
    case 3: return {p, q, value, alpha};
    case 4: return {t, p, value, alpha};
    default: return {value, p, q, alpha};
  }
}

Color SampleStops(const std::vector<ColorStop>& stops, float t) {
  if (stops.empty()) return {};
  if (t <= stops.front().at) return stops.front().color;
  // Stops must be in rising order, as the first one at or past t ends the search.
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const float span = stops[i].at - stops[i - 1].at;
      const float local = span > 0.0F ? (t - stops[i - 1].at) / span : 1.0F;
      return Mix(stops[i - 1].color, stops[i].color, local);
    }
  }
  return stops.back().color;
}

Paint Solid(Color c) {
  return [c](Vec2, float) { return c; };
}

Paint LinearGradient(Vec2 from, Vec2 to, std::vector<ColorStop> stops) {
  const Vec2 axis = to - from;
  // The floor avoids dividing by zero when both ends coincide.
  const float len2 = std::max(Dot(axis, axis), 1e-12F);
  return [from, axis, len2, stops = std::move(stops)](Vec2 p, float) {
    return SampleStops(stops, Dot(p - from, axis) / len2);
  };
}

Paint RadialGradient(Vec2 centre, float radius, std::vector<ColorStop> stops) {
  return [centre, radius, stops = std::move(stops)](Vec2 p, float) {
    return SampleStops(stops, Length(p - centre) / radius);
  };
}

}  // namespace jollop::frontend::art
