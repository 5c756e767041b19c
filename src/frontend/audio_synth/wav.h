// RIFF/WAVE encoding of a Sound (PCM, 16-bit little-endian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/audio_synth/sound.h"

namespace jollop::frontend::synth {

std::vector<std::uint8_t> EncodeWav(const Sound& sound);
// Writes the WAV file; false (and no partial file left behind) when it cannot.
bool WriteWav(const Sound& sound, const std::string& path);

}  // namespace jollop::frontend::synth
