// The synthesiser on its own, for the page's sound worker (page/jollop-synth-worker.js): the
// background music takes a good part of a second to make and each effect a few milliseconds,
// so the page makes them all on a worker thread while the game loads, instead of stalling a
// frame.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/audio_synth/catalogue.h"

extern "C" {

// The samples of the sound `name` (interleaved 16-bit), or null for an unknown name; the
// caller frees them. `info` receives the sample count, rate and channel count.
EMSCRIPTEN_KEEPALIVE std::int16_t* jollop_synth(const char* name, int* info) {
  std::optional<jollop::frontend::synth::Sound> sound = jollop::frontend::synth::Synthesize(name ? name : "");
  if (!sound || sound->samples.empty()) return nullptr;
  auto* out = static_cast<std::int16_t*>(std::malloc(sound->samples.size() * sizeof(std::int16_t)));
  if (!out) return nullptr;
  std::memcpy(out, sound->samples.data(), sound->samples.size() * sizeof(std::int16_t));
  info[0] = static_cast<int>(sound->samples.size());
  info[1] = sound->sample_rate;
  info[2] = sound->channels;
  return out;
}

}  // extern "C"

int main() { return 0; }
