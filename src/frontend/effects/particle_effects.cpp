/*
 * Turns an effect's name and running time into the sprites, rings and beams of a single frame.
 * DrawEffect picks a branch by name, derives sizes and fades from the time, and leaves scattered
 * particles to Burst. Pieces stands between them and the canvas, dropping invisible pieces and
 * counting the rest. No particle is stored between frames: Rand hashes a name-based seed, the
 * particle's number and a salt, so each position is worked out anew from the time.
 */
#include "frontend/effects/particle_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace jollop::frontend::effects {
namespace {

constexpr float kPi = 3.14159265358979f;

// A fixed pseudo-random number in [0, 1) for particle `i` of an effect with `seed`.
float Rand(std::uint32_t seed, int i, int salt) {
  // The salt separates the properties of one particle, such as delay, speed and size; reusing one
  // would tie two of them together. The low 24 bits divided by 2^24 fit a float exactly and stay
  // below 1.
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(i) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(salt) * 0x85EBCA77u);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// FNV-1a hash. The cast to unsigned char gives the same seed whether or not char is signed.
std::uint32_t Seed(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

Rgba Tint(engine::Color c, float alpha = 1) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)}; }

// Scales the existing alpha rather than replacing it: 200 with 0.5 gives 100.
Rgba WithAlpha(Rgba c, float alpha) {
  c.a = Byte(static_cast<float>(c.a) / 255.0f * alpha);
  return c;
}

// Multiplies two colours channel by channel (an effect's own colour by the item's tint).
Rgba Mix(Rgba own, engine::Color tint) {
  return {Byte(own.r / 255.0f * tint.r), Byte(own.g / 255.0f * tint.g), Byte(own.b / 255.0f * tint.b),
          Byte(own.a / 255.0f * tint.a)};
}

// Only the fractional part counts, so callers may let h grow with time. 0 is red, 1/3 green and
// 2/3 blue.
Rgba Hue(float h) {
  h = h - std::floor(h);
  const float r = std::clamp(std::abs(h * 6 - 3) - 1, 0.0f, 1.0f);
  const float g = std::clamp(2 - std::abs(h * 6 - 2), 0.0f, 1.0f);
  const float b = std::clamp(2 - std::abs(h * 6 - 4), 0.0f, 1.0f);
  return {Byte(r), Byte(g), Byte(b), 255};
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Passes pieces on to the canvas, skipping the invisible ones, and counts them.
class Pieces {
 public:
  explicit Pieces(ParticleCanvas& canvas) : canvas_(canvas) {}
  void Sprite(std::string_view texture, Point at, float size, float rotation, Rgba c) {
    if (size < 0.5f || c.a == 0) return;
    canvas_.Sprite(texture, at, size, rotation, c);
    ++count;
  }
  void Ring(Point at, float radius, float thickness, Rgba c) {
    if (radius <= 0 || thickness <= 0 || c.a == 0) return;
    canvas_.Ring(at, radius, thickness, c);
    ++count;
  }
  void Beam(Point at, bool horizontal, float halfLength, float thickness, Rgba c) {
    if (halfLength <= 0 || thickness <= 0 || c.a == 0) return;
    canvas_.Beam(at, horizontal, halfLength, thickness, c);
    ++count;
  }
  int count = 0;

 private:
  ParticleCanvas& canvas_;
};

// Throws count sprites outwards from the centre. Speed, gravity and size are in world units and
// scaled by s.unit, which must already be positive. The texture is part of the seed, so two bursts
// within one effect scatter differently.
void Burst(Pieces& out, const ParticleShot& s, std::string_view texture, int count, Rgba tint,
                            float speed, float gravity, float size, float life) {
  const std::uint32_t seed = Seed(s.effect) ^ Seed(texture);
  for (int i = 0; i < count; ++i) {
    // Starts are staggered by up to 0.08 s and lifetimes run from 0.7 to 1 times life, so the
    // particles do not appear or vanish together.
    const float delay = Rand(seed, i, 7) * 0.08f;
    const float t = s.time - delay;
    const float myLife = life * (0.7f + 0.3f * Rand(seed, i, 1));
    if (t < 0 || t > myLife) continue;
    // Each particle gets an equal slice of the circle and moves within at most 0.8 of it, which
    // avoids large gaps. With 12 particles a slice is 30 degrees and the shift is below 24.
    const float angle = 2 * kPi * (static_cast<float>(i) + Rand(seed, i, 2) * 0.8f) / static_cast<float>(count);
    const float v = speed * (0.55f + 0.45f * Rand(seed, i, 3)) * s.unit;
    const float x = std::cos(angle) * v * t;
    // Output y grows downwards; gravity pulls down (positive y).
    const float y = -std::sin(angle) * v * t + 0.5f * gravity * s.unit * t * t;
    const float u = t / myLife;
    const float sz = size * s.unit * (0.7f + 0.5f * Rand(seed, i, 4)) * (1 - 0.6f * u);
    // Up to 360 degrees per second either way, starting from the flight direction; 57.3 turns
    // radians into degrees.
    const float spin = (Rand(seed, i, 5) - 0.5f) * 720 * t + angle * 57.3f;
    // The squared fade keeps particles bright early on: halfway through life the alpha is still
    // 0.75.
    out.Sprite(texture, {s.center.x + x, s.center.y + y}, sz, spin, WithAlpha(tint, 1 - u * u));
  }
}

}  // namespace


// The names tested here must match the branches in DrawEffect, which uses the result as its
// cut-off. A name reaching the final return has no end time.
float EffectLength(std::string_view e) {
  if (e == "BlockBurst") return 0.7f;
  if (e == "IceBreak") return 0.7f;
  if (Contains(e, "Horizontal") || Contains(e, "Vertical")) return 0.6f;
  if (e == "Dynamite") return 0.9f;
  if (e == "ColorBomb") return 1.0f;
  if (e == "Spawn") return 0.4f;
  return 0;
}

int DrawEffect(const ParticleShot& s, ParticleCanvas& canvas) {
  Pieces out(canvas);
  const std::string_view e = s.effect;
  const float t = s.time;
  const float len = EffectLength(e);
  if (t < 0 || (len > 0 && t > len)) return 0;
  const engine::Color c = s.color;
  // A zero or negative unit falls back to 50. The copy in shot carries this value to Burst, which
  // reads the unit from its argument.
  const float unit = s.unit > 0 ? s.unit : 50;
  ParticleShot shot = s;
  shot.unit = unit;

  if (e == "BlockBurst") {
    // The ring grows from 0.25 to 0.85 units in 0.3 s while its thickness shrinks to 0, at which
    // point Pieces skips it.
    const float u = std::min(t / 0.3f, 1.0f);
    out.Ring(s.center, unit * (0.25f + 0.6f * u), unit * 0.12f * (1 - u), Tint(c, 0.8f * (1 - u)));
    Burst(out, shot, "Particle/Shard", 12, Tint(c), 4.5f, 14, 0.32f, 0.65f);
    // Stays white and takes only the tint's alpha, unlike the shards.
    Burst(out, shot, "Particle/Spark", 6, WithAlpha(Rgba{255, 255, 255, 255}, c.a), 3, 4, 0.2f, 0.35f);
  } else if (e == "IceBreak") {
    const float u = std::min(t / 0.35f, 1.0f);
    out.Ring(s.center, unit * (0.3f + 0.7f * u), unit * 0.15f * (1 - u), Mix({200, 235, 255, 220}, c));
    Burst(out, shot, "Particle/Shard", 10, Mix({190, 230, 255, 255}, c), 3.5f, 12, 0.3f, 0.65f);
    Burst(out, shot, "Particle/Star", 5, Mix({255, 255, 255, 255}, c), 1.8f, 0, 0.25f, 0.5f);
  } else if (Contains(e, "Horizontal") || Contains(e, "Vertical")) {
    const bool horizontal = Contains(e, "Horizontal");
    const float reach = static_cast<float>(horizontal ? s.screenWidth : s.screenHeight);
    const float grow = std::min(t / 0.18f, 1.0f);
    // Full strength until 0.25 s, then down to 0 at 0.6 s, the length EffectLength gives for this
    // branch.
    const float fade = t < 0.25f ? 1.0f : std::max(0.0f, 1 - (t - 0.25f) / 0.35f);
    // Half the beam is as long as the whole screen axis, so it still spans the screen from a
    // centre at the edge. It is at least 4 units, even if no screen size is set.
    const float half = std::max(reach, unit * 4) * grow;
    out.Beam(s.center, horizontal, half, unit * 0.9f, Mix({255, 220, 120, 200}, engine::Color{c.r, c.g, c.b, c.a * fade}));
    out.Beam(s.center, horizontal, half, unit * 0.3f, WithAlpha({255, 255, 240, 255}, c.a * fade));
    // Sparks riding the two ends of the beam.
    const std::uint32_t seed = Seed(e);
    for (int i = 0; i < 10; ++i) {
      // Even sparks go to one end and odd ones to the other, each between 0.6 and 1 of the half
      // length, so they move out as the beam grows.
      const float side = (i % 2 == 0) ? 1.0f : -1.0f;
      const float along = side * half * (0.6f + 0.4f * Rand(seed, i, 1));
      const float across = (Rand(seed, i, 2) - 0.5f) * unit * 0.8f;
      const Point p = horizontal ? Point{s.center.x + along, s.center.y + across}
                                      : Point{s.center.x + across, s.center.y + along};
      out.Sprite("Particle/Spark", p, unit * 0.35f, t * 400 + static_cast<float>(i) * 40,
             Mix({255, 240, 180, 255}, engine::Color{1, 1, 1, c.a * fade}));
    }
  } else if (e == "Dynamite") {
    const float flash = std::max(0.0f, 1 - t / 0.25f);
    // Grows from 1.2 to 2.5 units as the flash fades over 0.25 s.
    out.Sprite("Particle/Circle", s.center, unit * (1.2f + 1.3f * (1 - flash)), 0, Mix({255, 230, 160, 255}, engine::Color{c.r, c.g, c.b, c.a * flash}));
    const float u = std::min(t / 0.5f, 1.0f);
    out.Ring(s.center, unit * (0.5f + 2.5f * u), unit * 0.35f * (1 - u), Mix({255, 170, 60, 230}, engine::Color{c.r, c.g, c.b, c.a * (1 - u)}));
    Burst(out, shot, "Particle/Spark", 24, Mix({255, 200, 80, 255}, c), 8, 10, 0.35f, 0.85f);
    // Negative gravity makes these large, faint circles drift upwards while the sparks fall.
    Burst(out, shot, "Particle/Circle", 8, Mix({210, 200, 190, 110}, c), 2, -2, 0.7f, 0.9f);
  } else if (e == "ColorBomb") {
    const float u = std::min(t / 0.6f, 1.0f);
    const float fade = t < 0.6f ? 1.0f : std::max(0.0f, 1 - (t - 0.6f) / 0.4f);
    for (int i = 0; i < 8; ++i) {
      // Eight arms an eighth of a turn apart, all turning at 2.5 radians per second and reaching
      // 3.5 units after 0.6 s.
      const float a = 2 * kPi * static_cast<float>(i) / 8 + t * 2.5f;
      const float reach = unit * 3.5f * u;
      Rgba col = Mix(Hue(static_cast<float>(i) / 8 + t * 0.5f), engine::Color{c.r, c.g, c.b, c.a * fade});
      // Starts at 1 to keep the arms' circles off the centre. Their size falls from 0.4 units to
      // 0.15 at the tip.
      for (int k = 1; k <= 6; ++k) {
        const float d = reach * static_cast<float>(k) / 6;
        out.Sprite("Particle/Circle", {s.center.x + std::cos(a) * d, s.center.y + std::sin(a) * d},
               unit * (0.45f - 0.05f * static_cast<float>(k)), 0, col);
      }
    }
    out.Ring(s.center, unit * (0.4f + 3 * u), unit * 0.2f, WithAlpha({255, 255, 255, 200}, c.a * fade * (1 - u)));
    Burst(out, shot, "Particle/Star", 10, WithAlpha({255, 250, 200, 255}, c.a), 5, 0, 0.35f, 0.9f);
  } else if (e == "Spawn") {
    const float u = std::min(t / 0.4f, 1.0f);
    out.Ring(s.center, unit * (0.9f - 0.5f * u), unit * 0.08f, Mix({255, 255, 255, 200}, engine::Color{c.r, c.g, c.b, c.a * (1 - u)}));
    const std::uint32_t seed = Seed(e);
    for (int i = 0; i < 6; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / 6 + Rand(seed, i, 1);
      // The stars begin 0.8 units out and arrive at the centre after 0.4 s, brightening from 0.3
      // to full alpha.
      const float d = unit * 0.8f * (1 - u);
      out.Sprite("Particle/Star", {s.center.x + std::cos(a) * d, s.center.y + std::sin(a) * d}, unit * 0.3f * (1 - 0.5f * u),
             t * 300, Mix({255, 250, 210, 255}, engine::Color{c.r, c.g, c.b, c.a * (0.3f + 0.7f * u)}));
    }
  } else {
    // A gentle twinkle for effects without a look of their own; repeats each second.
    const float p = t - std::floor(t);
    const std::uint32_t seed = Seed(e);
    for (int i = 0; i < 8; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / 8 + p * 1.5f;
      const float d = unit * (0.35f + 0.45f * p);
      // A random offset per star keeps them from pulsing in unison. Near the low point the size
      // drops below half a pixel and the star is skipped, so the returned count varies between
      // frames.
      const float tw = 0.5f + 0.5f * std::sin((p + Rand(seed, i, 1)) * 2 * kPi);
      // Alpha reaches 0 as p nears 1, which hides the jump back to the start of the cycle.
      out.Sprite("Particle/Star", {s.center.x + std::cos(a) * d, s.center.y + std::sin(a) * d}, unit * 0.28f * tw, p * 360,
             Tint(c, 1 - p));
    }
  }
  return out.count;
}

}  // namespace jollop::frontend::effects
