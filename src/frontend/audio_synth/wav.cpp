/*
 * Serialises a Sound into RIFF/WAVE bytes in memory and can store them on disk. Numbers go out low
 * byte first through Put16 and Put32, so the host's byte order does not matter. WriteWav writes to
 * a temporary name beside the target and renames it afterwards.
 */
#include "frontend/audio_synth/wav.h"

#include <cstdio>
#include <fstream>

namespace jollop::frontend::synth {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFFU));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFU));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFU);
  Put16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const Sound& sound) {
  const auto channels = static_cast<std::uint32_t>(sound.channels);
  const auto rate = static_cast<std::uint32_t>(sound.sample_rate);
  const auto data_bytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  PutTag(out, "RIFF");
  // Counts what follows this field: the 44-byte header less its first 8 bytes, plus the data. For
  // 100 mono samples it is 236.
  Put32(out, 36 + data_bytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, channels);
  Put32(out, rate);
  // Bytes per second, then bytes per frame: 176400 and 4 for stereo at 44100 Hz.
  Put32(out, rate * channels * 2);
  Put16(out, channels * 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, data_bytes);
  // The unsigned cast keeps the bit pattern, so -1 becomes FF FF.
  for (std::int16_t s : sound.samples) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool WriteWav(const Sound& sound, const std::string& path) {
  const std::vector<std::uint8_t> bytes = EncodeWav(sound);
  const std::string temp = path + ".tmp";
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f.good()) {
      f.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace jollop::frontend::synth
