/*
 * Builds short mono sounds by layering tones, noise bursts, bells and plucks on a track. Each
 * function sizes its own track in seconds, adds voices at start times within it, applies reverb if
 * it uses any, and converts the result with the shared peak level. The local helpers fill in the
 * common voice settings, and callers then adjust the rest before adding the voice. No state is
 * shared between calls, and noise and jitter come from fixed seeds.
 */
#include "frontend/audio_synth/effects.h"

#include <array>

#include "frontend/audio_synth/voices.h"

namespace jollop::frontend::synth {
namespace {

constexpr float kPeak = 0.7F;  // effects peak about 3 dB below full scale

// Sets only the fields that nearly every tone needs; attack, release, glide, lowpass and vibrato
// keep the defaults of Tone unless the caller changes them afterwards. Held notes pass 0 for
// freq_end.
Tone Blip(Wave wave, float freq, float freq_end, float duration, float decay, float gain) {
  Tone t;
  t.wave = wave;
  t.freq = freq;
  t.freq_end = freq_end;
  t.duration = duration;
  t.decay = decay;
  t.gain = gain;
  return t;
}

// The noise counterpart of Blip: resonance, attack and release stay at their defaults. Layers
// within one sound use different seeds so that they do not share a noise sequence.
Noise Burst(FilterMode mode, float cutoff, float cutoff_end, float duration, float decay, float gain,
            std::uint32_t seed) {
  Noise n;
  n.mode = mode;
  n.cutoff = cutoff;
  n.cutoff_end = cutoff_end;
  n.duration = duration;
  n.decay = decay;
  n.gain = gain;
  n.seed = seed;
  return n;
}

// Three layers start together and scale with length and gain. With Bomb's values (120 to 38 Hz
// over 0.8 s) the body's glide is 0.48 s, the triangle beneath runs from 60 to 28.5 Hz, and the
// rumble's cutoff closes from 2400 to 150 Hz. The start plus the length should fit the caller's
// track.
void Boom(Track& track, double start, float from, float to, float length, float gain, std::uint32_t seed) {
  Tone body = Blip(Wave::Sine, from, to, length, length * 0.35F, gain);
  body.glide = length * 0.6F;
  track.AddTone(start, body);
  Tone sub = Blip(Wave::Triangle, from * 0.5F, to * 0.75F, length, length * 0.3F, gain * 0.5F);
  sub.lowpass = 300.0F;
  track.AddTone(start, sub);
  Noise rumble = Burst(FilterMode::Low, 2400.0F, 150.0F, length, length * 0.28F, gain * 1.6F, seed);
  track.AddNoise(start, rumble);
}

}  // namespace

Sound CubePress() {
  Track t(0.2, false);
  // The sine sweeps up while the triangle under it sweeps down; the 12 ms noise burst marks the
  // onset.
  t.AddTone(0.0, Blip(Wave::Sine, 520.0F, 1150.0F, 0.09F, 0.035F, 0.8F));
  Tone body = Blip(Wave::Triangle, 300.0F, 180.0F, 0.12F, 0.04F, 0.45F);
  t.AddTone(0.0, body);
  t.AddNoise(0.0, Burst(FilterMode::High, 3000.0F, 0.0F, 0.012F, 0.004F, 0.35F, 11));
  return t.ToSound(kPeak);
}

Sound CubePressError() {
  Track t(0.34, false);
  Tone a = Blip(Wave::Square, 196.0F, 185.0F, 0.11F, 0.06F, 0.6F);
  a.lowpass = 700.0F;
  t.AddTone(0.0, a);
  Tone b = Blip(Wave::Square, 147.0F, 138.0F, 0.18F, 0.08F, 0.6F);
  b.lowpass = 600.0F;
  // Starts 10 ms after the first note's 0.11 s ends, so the two are heard apart. The sines below
  // double each note an octave down: 98 under 196 Hz and 73.5 under 147 Hz.
  t.AddTone(0.12, b);
  t.AddTone(0.0, Blip(Wave::Sine, 98.0F, 90.0F, 0.11F, 0.05F, 0.4F));
  t.AddTone(0.12, Blip(Wave::Sine, 73.5F, 70.0F, 0.18F, 0.07F, 0.4F));
  return t.ToSound(kPeak);
}

Sound IceBreak() {
  Track t(0.6, false);
  // The crack, then a spray of glassy splinters.
  t.AddNoise(0.0, Burst(FilterMode::High, 2500.0F, 0.0F, 0.03F, 0.008F, 0.9F, 3));
  t.AddNoise(0.0, Burst(FilterMode::Low, 900.0F, 300.0F, 0.08F, 0.02F, 0.8F, 5));
  // The fixed seed keeps the shatter identical on every call. Draws are taken in loop order, so
  // adding or removing one shifts all later values.
  Rng rng(42);
  for (int i = 0; i < 9; ++i) {
    // Shards are spaced 20 ms apart plus up to 15 ms of jitter; the last starts by 0.185 s, well
    // inside the 0.6 s track.
    const double at = 0.01 + 0.02 * i + rng.Range(0.0F, 0.015F);
    Noise shard = Burst(FilterMode::Band, rng.Range(3500.0F, 7500.0F), 0.0F, 0.05F, 0.012F, 0.55F,
                        static_cast<std::uint32_t>(100 + i));
    shard.resonance = 2.5F;
    t.AddNoise(at, shard);
    // Even steps only, giving five bells among nine shards.
    if (i % 2 == 0) t.AddBell(at + 0.005, rng.Range(2200.0F, 3800.0F), 0.3F, 0.14F);
  }
  return t.ToSound(kPeak);
}

Sound Bomb() {
  Track t(0.95, false);
  // Decay is 0 here, and the attack and release shape the swell instead. The whoosh lasts until
  // 0.16 s, overlapping the boom at 0.12 s so that no gap opens between them.
  Noise whoosh = Burst(FilterMode::Band, 500.0F, 3200.0F, 0.16F, 0.0F, 0.5F, 7);
  whoosh.attack = 0.1F;
  whoosh.release = 0.05F;
  t.AddNoise(0.0, whoosh);
  Boom(t, 0.12, 120.0F, 38.0F, 0.8F, 0.9F, 8);
  t.AddNoise(0.12, Burst(FilterMode::High, 2000.0F, 0.0F, 0.02F, 0.006F, 0.6F, 9));
  return t.ToSound(kPeak);
}

Sound ColorBomb() {
  Track t(1.15, false);
  // Magic arpeggio C6 E6 G6 C7 E7, then a shimmer chord over a soft boom.
  const std::array<int, 5> notes = {84, 88, 91, 96, 100};
  // Notes fall every 50 ms, the last at 0.2 s, just before the chord and boom enter together at
  // 0.22 s.
  for (std::size_t i = 0; i < notes.size(); ++i) t.AddBell(0.05 * static_cast<double>(i), NoteHz(notes[i]), 0.5F, 0.3F);
  for (int n : {72, 76, 79}) {
    Tone shimmer = Blip(Wave::Triangle, NoteHz(n), 0.0F, 0.8F, 0.35F, 0.16F);
    shimmer.attack = 0.04F;
    shimmer.vibrato_hz = 7.0F;
    shimmer.vibrato_cents = 18.0F;
    t.AddTone(0.22, shimmer);
  }
  Boom(t, 0.22, 90.0F, 40.0F, 0.75F, 0.55F, 21);
  Noise sparkle = Burst(FilterMode::High, 6000.0F, 0.0F, 0.7F, 0.2F, 0.12F, 22);
  t.AddNoise(0.22, sparkle);
  t.Reverb(0.25F, 0.72F);
  return t.ToSound(kPeak);
}

Sound Dynamite() {
  Track t(1.35, false);
  Noise fuse = Burst(FilterMode::High, 4500.0F, 0.0F, 0.2F, 0.0F, 0.22F, 31);
  fuse.attack = 0.03F;
  fuse.release = 0.02F;
  t.AddNoise(0.0, fuse);
  // Enters 20 ms before the fuse ends and runs to 1.28 s of the 1.35 s track.
  Boom(t, 0.18, 100.0F, 30.0F, 1.1F, 1.0F, 32);
  t.AddNoise(0.18, Burst(FilterMode::High, 1500.0F, 0.0F, 0.03F, 0.008F, 0.7F, 33));
  // Crackling debris after the blast.
  Rng rng(77);
  for (int i = 0; i < 14; ++i) {
    // Debris begins between 0.3 and 1.1 s, while the boom is still sounding, and each crack lasts
    // only 15 ms.
    const double at = 0.3 + rng.Range(0.0F, 0.8F);
    Noise crack = Burst(FilterMode::Band, rng.Range(1500.0F, 5000.0F), 0.0F, 0.015F, 0.004F, rng.Range(0.15F, 0.35F),
                        static_cast<std::uint32_t>(200 + i));
    crack.resonance = 1.5F;
    t.AddNoise(at, crack);
  }
  return t.ToSound(kPeak);
}

Sound Collectable() {
  Track t(0.6, false);
  t.AddBell(0.0, NoteHz(79), 0.35F, 0.45F);   // G5
  t.AddBell(0.08, NoteHz(86), 0.5F, 0.5F);    // D6
  // G6, an octave above the first bell, entering with the second one and ending at 0.53 s.
  Tone glow = Blip(Wave::Triangle, NoteHz(91), 0.0F, 0.45F, 0.15F, 0.12F);
  t.AddTone(0.08, glow);
  t.Reverb(0.25F, 0.72F);
  return t.ToSound(kPeak);
}

Sound ReachedGoal() {
  Track t(0.95, false);
  const std::array<int, 4> notes = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double at = 0.07 * static_cast<double>(i);
    // The third argument shrinks by 0.08 a step, from 0.7 to 0.46, as later notes start closer to
    // the end of the track. The pluck below doubles each note an octave lower.
    t.AddBell(at, NoteHz(notes[i]), 0.7F - 0.08F * static_cast<float>(i), 0.35F);
    t.AddPluck(at, NoteHz(notes[i] - 12), 0.3F, 0.25F);
  }
  // Timed to the fourth and last note, at 3 * 0.07 = 0.21 s.
  t.AddNoise(0.21, Burst(FilterMode::High, 8000.0F, 0.0F, 0.5F, 0.15F, 0.06F, 41));
  t.Reverb(0.25F, 0.72F);
  return t.ToSound(kPeak);
}

Sound BoosterAward() {
  Track t(0.95, false);
  // The glide lasts 0.3 s and the chord lands at 0.26 s, so its 0.08 s release fades under the new
  // notes.
  Tone rise = Blip(Wave::Sine, 400.0F, 1600.0F, 0.3F, 0.0F, 0.35F);
  rise.attack = 0.05F;
  rise.release = 0.08F;
  rise.vibrato_hz = 14.0F;
  rise.vibrato_cents = 40.0F;
  t.AddTone(0.0, rise);
  for (int n : {88, 92, 95}) t.AddBell(0.26, NoteHz(n), 0.65F, 0.28F);  // E6 G#6 B6
  // The same chord as the bells, two octaves lower.
  for (int n : {64, 68, 71}) {
    Tone pad = Blip(Wave::Triangle, NoteHz(n), 0.0F, 0.6F, 0.3F, 0.12F);
    pad.attack = 0.02F;
    t.AddTone(0.26, pad);
  }
  t.AddNoise(0.0, Burst(FilterMode::High, 7000.0F, 0.0F, 0.8F, 0.3F, 0.07F, 51));
  t.Reverb(0.25F, 0.72F);
  return t.ToSound(kPeak);
}

Sound Ball() {
  Track t(0.36, false);
  Tone boing = Blip(Wave::Sine, 170.0F, 430.0F, 0.32F, 0.12F, 0.8F);
  boing.glide = 0.06F;
  boing.vibrato_hz = 16.0F;
  boing.vibrato_cents = 70.0F;
  t.AddTone(0.0, boing);
  // Copied after the glide and vibrato are set, so both voices wobble together; doubling both
  // frequencies puts this one an octave up, at 340 to 860 Hz.
  Tone second = boing;
  second.wave = Wave::Triangle;
  second.freq *= 2.0F;
  second.freq_end *= 2.0F;
  second.gain = 0.2F;
  t.AddTone(0.0, second);
  t.AddNoise(0.0, Burst(FilterMode::Band, 1200.0F, 0.0F, 0.02F, 0.006F, 0.4F, 61));
  return t.ToSound(kPeak);
}

Sound Stone() {
  Track t(0.42, false);
  Rng rng(5);
  for (int i = 0; i < 5; ++i) {
    // The five grains begin within about 0.11 s, and the 0.3 s thud below outlasts them.
    const double at = 0.025 * i + rng.Range(0.0F, 0.01F);
    Noise grit = Burst(FilterMode::Low, rng.Range(1200.0F, 2600.0F), 400.0F, 0.06F, 0.015F, 0.8F,
                       static_cast<std::uint32_t>(300 + i));
    grit.resonance = 1.1F;
    t.AddNoise(at, grit);
  }
  t.AddTone(0.0, Blip(Wave::Sine, 130.0F, 55.0F, 0.3F, 0.07F, 0.7F));
  return t.ToSound(kPeak);
}

Sound Button() {
  Track t(0.13, false);
  t.AddTone(0.0, Blip(Wave::Sine, 880.0F, 620.0F, 0.11F, 0.03F, 0.8F));
  // An exact octave above the sine at both ends of the sweep, but less than half as long, so it
  // colours only the start.
  t.AddTone(0.0, Blip(Wave::Triangle, 1760.0F, 1240.0F, 0.05F, 0.012F, 0.2F));
  t.AddNoise(0.0, Burst(FilterMode::High, 4000.0F, 0.0F, 0.008F, 0.003F, 0.25F, 71));
  return t.ToSound(kPeak);
}

Sound CoinsPopButton() {
  Track t(0.55, false);
  t.AddBell(0.0, NoteHz(95), 0.3F, 0.45F);    // B6
  t.AddBell(0.07, NoteHz(100), 0.45F, 0.5F);  // E7
  // Returns to the first note, making a B6, E7, B6 jingle at 70 ms steps.
  t.AddBell(0.14, NoteHz(95), 0.35F, 0.25F);
  t.AddNoise(0.0, Burst(FilterMode::High, 5000.0F, 0.0F, 0.015F, 0.004F, 0.3F, 81));
  t.Reverb(0.25F, 0.72F);
  return t.ToSound(kPeak);
}

Sound BuyPopButton() {
  Track t(0.8, false);
  // Drawer ratchet, then bright coins over a major chord.
  for (int i = 0; i < 4; ++i) {
    // Clicks at 0, 20, 40 and 60 ms finish before the first bell and the plucked chord at 0.1 s.
    t.AddNoise(0.02 * i, Burst(FilterMode::Band, 2500.0F, 0.0F, 0.012F, 0.003F, 0.5F, static_cast<std::uint32_t>(90 + i)));
  }
  t.AddBell(0.1, NoteHz(96), 0.5F, 0.4F);
  t.AddBell(0.16, NoteHz(100), 0.55F, 0.4F);
  t.AddBell(0.22, NoteHz(103), 0.55F, 0.35F);
  for (int n : {72, 76, 79}) t.AddPluck(0.1, NoteHz(n), 0.45F, 0.22F);
  t.Reverb(0.25F, 0.72F);
  return t.ToSound(kPeak);
}

Sound UiIn() {
  Track t(0.26, false);
  // Both layers rise, the noise in cutoff and the tone in pitch. With zero decay, their attack and
  // release times form the fade in and out, and must fit within each duration: 0.08 + 0.1 of 0.24
  // s here.
  Noise air = Burst(FilterMode::Band, 600.0F, 2800.0F, 0.24F, 0.0F, 0.6F, 101);
  air.attack = 0.08F;
  air.release = 0.1F;
  air.resonance = 1.4F;
  t.AddNoise(0.0, air);
  Tone glide = Blip(Wave::Sine, 500.0F, 950.0F, 0.22F, 0.0F, 0.25F);
  glide.attack = 0.05F;
  glide.release = 0.1F;
  t.AddTone(0.0, glide);
  return t.ToSound(kPeak);
}

Sound ButtonClick() {
  // The shortest track here; the tone ends at 0.05 s, leaving 20 ms spare.
  Track t(0.07, false);
  t.AddTone(0.0, Blip(Wave::Triangle, 1500.0F, 1100.0F, 0.05F, 0.012F, 0.8F));
  t.AddNoise(0.0, Burst(FilterMode::High, 3000.0F, 0.0F, 0.006F, 0.002F, 0.4F, 111));
  return t.ToSound(kPeak);
}

Sound WheelDing() {
  Track t(0.36, false);
  t.AddBell(0.0, NoteHz(91), 0.34F, 0.6F);  // G6
  t.AddNoise(0.0, Burst(FilterMode::High, 6000.0F, 0.0F, 0.006F, 0.002F, 0.2F, 121));
  t.Reverb(0.25F, 0.72F);
  return t.ToSound(kPeak);
}

}  // namespace jollop::frontend::synth
