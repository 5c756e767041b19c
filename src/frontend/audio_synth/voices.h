// The synthesiser's building blocks: a float mix track (mono or stereo, optionally
// circular so a loop's tail wraps onto its head), and the voices written into it: pitched
// tones with envelopes and glides, filtered noise, bells and drums.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/audio_synth/sound.h"

namespace jollop::frontend::synth {

enum class Wave { Sine, Triangle, Square, Saw };

struct Tone {
  Wave wave = Wave::Sine;
  float freq = 440.0F;
  float freq_end = 0.0F;   // glide target (0: no glide)
  float glide = 0.0F;      // glide time in seconds (0: the whole duration)
  float duration = 0.2F;
  float attack = 0.003F;
  float decay = 0.0F;      // exponential decay time constant (0: none)
  float sustain = 0.0F;    // level the decay settles to
  float release = 0.01F;   // fade to silence at the end
  float gain = 0.5F;
  float vibrato_hz = 0.0F;
  float vibrato_cents = 0.0F;
  float lowpass = 0.0F;    // cutoff in Hz (0: unfiltered)
  float pan = 0.0F;        // -1 left .. 1 right (stereo tracks only)
};

enum class FilterMode { Low, Band, High };

struct Noise {
  float duration = 0.1F;
  float attack = 0.002F;
  float decay = 0.0F;
  float sustain = 0.0F;
  float release = 0.01F;
  FilterMode mode = FilterMode::Low;
  float cutoff = 2000.0F;
  float cutoff_end = 0.0F;  // exponential sweep target (0: fixed)
  float resonance = 0.7F;   // 0.5 soft .. 4 sharp
  float gain = 0.5F;
  float pan = 0.0F;
  std::uint32_t seed = 1;
};

// Deterministic noise source (xorshift).
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9U) {}
  float Next();  // uniform in [-1, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5F + 0.5F); }

 private:
  std::uint32_t state_;
};

class Track {
 public:
  Track(double seconds, bool stereo, bool wrap = false);

  std::size_t Frames() const { return left_.size(); }
  void Add(std::size_t frame, float value, float pan);
  void AddTone(double start, const Tone& tone);
  void AddNoise(double start, const Noise& noise);
  // A struck metal bar: inharmonic partials, the higher ones dying sooner.
  void AddBell(double start, float freq, float duration, float gain, float pan = 0.0F);
  // A soft mallet note (marimba-like): fundamental plus a quickly fading overtone.
  void AddPluck(double start, float freq, float duration, float gain, float pan = 0.0F);
  void AddKick(double start, float gain);
  void AddHat(double start, float gain, std::uint32_t seed);
  void AddClap(double start, float gain, std::uint32_t seed);

  // Mixes in a small room (a few damped comb filters and all-passes). `wet` is the level
  // of the reverberated signal, `room` its feedback (0.7 small .. 0.85 large). On a
  // circular track the reverb runs round the loop twice so its tail wraps seamlessly.
  void Reverb(float wet, float room);

  // Scales so the loudest sample is `peak` (full scale 1.0), fades the very end (not for
  // circular tracks) and converts to 16-bit PCM.
  Sound ToSound(float peak) const;

 private:
  struct Pan {
    float left;
    float right;
  };
  Pan PanGains(float pan) const;
  void Add(std::size_t frame, float value, Pan gains);

  bool stereo_;
  bool wrap_;
  std::vector<float> left_;
  std::vector<float> right_;
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(int midi);

}  // namespace jollop::frontend::synth
