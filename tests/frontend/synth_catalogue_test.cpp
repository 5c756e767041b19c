/*
 * Synthesises the game's sounds and checks the samples themselves: level, length, rest at the
 * ends, distinctness and the joint of the music loop. AllSounds builds the set once and the tests
 * share it read-only, so they may run in any order. Channel splits interleaved samples so that
 * stereo is judged one side at a time, and Rms gives the loudness of such a side. The last test
 * takes a tiny hand-made sound through the WAV encoder and on to disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "frontend/audio_synth/catalogue.h"
#include "frontend/audio_synth/wav.h"
#include "platform/test_temp_dir.h"

namespace jollop::frontend::synth {
namespace {

// Samples are interleaved, so channel 1 of a stereo sound is made of elements 1, 3, 5 and so on.
// The channel must be below the sound's channel count.
std::vector<std::int16_t> Channel(const Sound& s, int channel) {
  std::vector<std::int16_t> out;
  for (std::size_t i = static_cast<std::size_t>(channel); i < s.samples.size(); i += static_cast<std::size_t>(s.channels)) {
    out.push_back(s.samples[i]);
  }
  return out;
}

// Squares are summed as doubles, since the total over a long sound would overflow an int. An empty
// list gives 0, because the divisor is at least 1.
double Rms(const std::vector<std::int16_t>& v) {
  double sum = 0.0;
  for (std::int16_t x : v) sum += static_cast<double>(x) * x;
  return std::sqrt(sum / std::max<std::size_t>(v.size(), 1));
}

// Sounds are synthesised once for the whole suite; the music takes a noticeable moment.
const std::vector<std::pair<std::string, Sound>>& AllSounds() {
  // The static is filled on the first call and lives until the program ends, so references into it
  // stay valid in every test.
  static const std::vector<std::pair<std::string, Sound>> all = [] {
    std::vector<std::pair<std::string, Sound>> v;
    for (const std::string& name : SoundNames()) v.emplace_back(name, *Synthesize(name));
    return v;
  }();
  return all;
}

TEST(SynthCatalogue, HasEveryEffectToneAndTheMusic) {
  const std::set<std::string> names(SoundNames().begin(), SoundNames().end());
  for (const char* n : {"CubePress", "CubePressError", "IceBreak", "Bomb", "ColorBomb", "Dynamite", "Collectable",
                        "ReachedGoal", "BoosterAward", "Ball", "Stone", "Button", "CoinsPopButton", "BuyPopButton",
                        "ui_in", "button_click", "wheel_ding", "Music"}) {
    EXPECT_TRUE(names.count(n)) << n;
  }
  // The set drops repeats, so a smaller set means that a name is listed twice.
  EXPECT_EQ(names.size(), SoundNames().size()) << "duplicate names";
  EXPECT_FALSE(Synthesize("Explosion"));
}

TEST(SynthCatalogue, EverySoundIsAudibleUnclippedAndOfSensibleLength) {
  for (const auto& [name, s] : AllSounds()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.sample_rate, 44100);
    ASSERT_TRUE(s.channels == 1 || s.channels == 2);
    ASSERT_EQ(s.samples.size() % static_cast<std::size_t>(s.channels), 0U);
    if (name == "Music") {
      EXPECT_TRUE(s.loop);
      EXPECT_GE(s.Seconds(), 20.0);
      EXPECT_LE(s.Seconds(), 40.0);
    } else {
      EXPECT_FALSE(s.loop);
      EXPECT_GE(s.Seconds(), 0.03);
      EXPECT_LE(s.Seconds(), 2.0);
    }
    const auto [lo, hi] = std::minmax_element(s.samples.begin(), s.samples.end());
    // The low side is widened to int before the sign is flipped, because 32768 does not fit in 16
    // bits.
    const int peak = std::max(-static_cast<int>(*lo), static_cast<int>(*hi));
    EXPECT_LT(peak, 32000) << "at or near clipping";
    EXPECT_GT(peak, 8000) << "too quiet";
    // Checked per channel, as one silent side of a stereo sound would not show in the shared peak.
    for (int c = 0; c < s.channels; ++c) EXPECT_GT(Rms(Channel(s, c)), 500.0) << "channel " << c;
    if (!s.loop) {
      // One-shots start and end at rest, so they do not click.
      EXPECT_LT(std::abs(s.samples.front()), 1500);
      EXPECT_LT(std::abs(s.samples.back()), 200);
    }
  }
}

TEST(SynthCatalogue, SoundsAreDistinctAndDeterministic) {
  const auto& all = AllSounds();
  for (std::size_t a = 0; a < all.size(); ++a) {
    for (std::size_t b = a + 1; b < all.size(); ++b) {
      EXPECT_NE(all[a].second.samples, all[b].second.samples) << all[a].first << " = " << all[b].first;
    }
  }
  // A fresh synthesis is compared with the cached one, so any randomness in the sound must come
  // from a fixed seed.
  EXPECT_EQ(Synthesize("IceBreak")->samples, std::find_if(all.begin(), all.end(), [](const auto& p) {
                                                return p.first == "IceBreak";
                                              })->second.samples);
}

// The step from the loop's last frame to its first must be no bigger than the steps the
// music itself makes, or a click is heard at every repeat.
TEST(SynthCatalogue, MusicLoopJoinsWithoutAClick) {
  const Sound& music = std::find_if(AllSounds().begin(), AllSounds().end(), [](const auto& p) {
                         return p.first == "Music";
                       })->second;
  for (int c = 0; c < music.channels; ++c) {
    SCOPED_TRACE(c);
    const std::vector<std::int16_t> ch = Channel(music, c);
    std::vector<int> steps;
    for (std::size_t i = 1; i < ch.size(); ++i) steps.push_back(std::abs(ch[i] - ch[i - 1]));
    std::sort(steps.begin(), steps.end());
    // The step at the 99.9 % mark of the sorted list. A few extreme jumps inside the music
    // therefore cannot loosen the limit for the joint.
    const int typical_large = steps[steps.size() * 999 / 1000];
    const int join = std::abs(ch.front() - ch.back());
    EXPECT_LE(join, typical_large);
    // And the level does not jump either: the first and last 50 ms are about as loud.
    const std::size_t w = 2205;
    const double head = Rms({ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(w)});
    const double tail = Rms({ch.end() - static_cast<std::ptrdiff_t>(w), ch.end()});
    EXPECT_GT(tail, 0.2 * head);
  }
}

TEST(Wav, EncodesACanonicalPcmFileAndWritesIt) {
  // The sample rate is left at its default, which the header check below expects to be 44100.
  Sound s;
  s.channels = 2;
  s.samples = {0, -1, 32767, -32768, 258, 7};
  const std::vector<std::uint8_t> wav = EncodeWav(s);
  // A 44-byte header, then six samples of two bytes each.
  ASSERT_EQ(wav.size(), 44U + 12U);
  // Puts the little-endian fields together byte by byte, so the result does not depend on the byte
  // order of the machine running the test.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | wav[at + 3] << 24);
  };
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(wav[at] | wav[at + 1] << 8); };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size leaves out the first eight bytes, the tag and the size field itself: 56 - 8 =
  // 48.
  EXPECT_EQ(u32(4), 36U + 12U);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);        // PCM
  EXPECT_EQ(u16(22), 2);        // channels
  EXPECT_EQ(u32(24), 44100U);   // rate
  // Bytes per second: two channels of two bytes make four bytes a frame.
  EXPECT_EQ(u32(28), 44100U * 4U);
  EXPECT_EQ(u16(32), 4);        // block align
  EXPECT_EQ(u16(34), 16);       // bits
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(u32(40), 12U);
  // Samples start at byte 44, so the third one is at 44 + 2 x 2 = 48.
  EXPECT_EQ(static_cast<std::int16_t>(u16(48)), 32767);
  EXPECT_EQ(static_cast<std::int16_t>(u16(50)), -32768);
  // 258 is 0x0102, whose two bytes differ. With them swapped it would read as 513.
  EXPECT_EQ(u16(52), 258);

  const jollop::testing::TempDir temp;
  const std::filesystem::path dir = temp.path();
  const std::filesystem::path file = dir / "out.wav";
  ASSERT_TRUE(WriteWav(s, file.string()));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, wav);
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  // A folder that does not exist is not created: the write reports failure.
  EXPECT_FALSE(WriteWav(s, (dir / "missing" / "out.wav").string()));
}

}  // namespace
}  // namespace jollop::frontend::synth
