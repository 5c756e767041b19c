/*
 * Generates the one sound it knows, a sine of 4410 samples at amplitude 8000, about 35 cycles
 * long; other names give nullopt.
 */
#include "frontend/sdl/audio_synth/catalogue.h"

#include <cmath>

namespace jollop::frontend::synth {

const std::vector<std::string>& SoundNames() {
  static const std::vector<std::string> names = {"CubePress"};
  return names;
}

std::optional<Sound> Synthesize(std::string_view name) {
  if (name != "CubePress") return std::nullopt;
  Sound s;
  for (int i = 0; i < 4410; ++i) s.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
  return s;
}

}  // namespace jollop::frontend::synth
