/*
 * Converts colours between RGB and hue, saturation and value, and builds the paints that give a
 * fill its colour at each point. Darken works in HSV and returns through Hsv, while both gradients
 * reduce a point to one number and let SampleStops turn it into a colour. The paints hold copies
 * of their inputs, so they may outlive the arguments.
 */
#include "frontend/art/colour.h"

#include <cmath>
#include <utility>

namespace jollop::frontend::art {

Color Darken(Color c, float t) {
  // To HSV.
  const float mx = std::max({c.r, c.g, c.b});
  const float mn = std::min({c.r, c.g, c.b});
  const float delta = mx - mn;
  float hue = 0.0F;
  if (delta > 1e-6F) {
    if (mx == c.r) {
      hue = (c.g - c.b) / delta / 6.0F;
    } else if (mx == c.g) {
      hue = ((c.b - c.r) / delta + 2.0F) / 6.0F;
    } else {
      hue = ((c.r - c.g) / delta + 4.0F) / 6.0F;
    }
    // Reds with more blue than green come out negative: (1, 0, 0.5) gives -0.083, which wraps to
    // 0.917.
    hue -= std::floor(hue);
  }
  const float sat = mx > 1e-6F ? delta / mx : 0.0F;
  // Shadows of yellows and oranges lean towards red, as painted shadows do; otherwise a
  // darkened yellow turns olive.
  const float warm = sat * Clamp01(1.0F - std::abs(hue - 0.13F) / 0.07F);
  // warm is above zero only for hues between 0.06 and 0.20, so other colours keep their hue.
  const float shifted = hue - t * 0.06F * warm;
  // Near-greys, with saturation up to 0.05, get no boost; otherwise a grey shadow would pick up a
  // tint.
  return Hsv(shifted, Clamp01(sat + (1.0F - sat) * 0.25F * t * (sat > 0.05F ? 1.0F : 0.0F)), mx * (1.0F - t), c.a);
}

Color Hsv(float hue, float saturation, float value, float alpha) {
  const float h = (hue - std::floor(hue)) * 6.0F;
  // A tiny negative hue can round to a full turn and make h 6; the modulo sends it back to sector
  // 0.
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

// Stops must be in ascending order of position. An empty list gives the default colour, opaque
// black. Two stops at one position make a hard step.
Color SampleStops(const std::vector<ColorStop>& stops, float t) {
  if (stops.empty()) return {};
  if (t <= stops.front().at) return stops.front().color;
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
  // The lower bound avoids a division by zero when both ends coincide.
  const float len2 = std::max(Dot(axis, axis), 1e-12F);
  return [from, axis, len2, stops = std::move(stops)](Vec2 p, float) {
    return SampleStops(stops, Dot(p - from, axis) / len2);
  };
}

// The radius must be above zero, since the distance is divided by it.
Paint RadialGradient(Vec2 centre, float radius, std::vector<ColorStop> stops) {
  return [centre, radius, stops = std::move(stops)](Vec2 p, float) {
    return SampleStops(stops, Length(p - centre) / radius);
  };
}

}  // namespace jollop::frontend::art
