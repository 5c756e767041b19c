// A block of 16-bit PCM audio, interleaved when it has two channels.
#pragma once

#include <cstdint>
#include <vector>

namespace jollop::frontend::synth {

inline constexpr int kSampleRate = 44100;

struct Sound {
  int sample_rate = kSampleRate;
  int channels = 1;
  bool loop = false;  // meant to be played looped (the music)
  std::vector<std::int16_t> samples;

  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double Seconds() const { return static_cast<double>(Frames()) / sample_rate; }
};

}  // namespace jollop::frontend::synth
