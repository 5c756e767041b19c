// The background music: a 32-second loop at 120 beats per minute in C major, 16 bars of a
// mallet melody over a soft pad, a plucked bass and light drums. It is rendered into a
// circular track, so notes ringing past the end continue at the start and the loop point
// is seamless.
#include <array>
#include <cctype>
#include <sstream>
#include <string>

#include "frontend/audio_synth/effects.h"
#include "frontend/audio_synth/voices.h"

namespace jollop::frontend::synth {
namespace {

constexpr double kBeat = 0.5;            // 120 beats per minute
constexpr double kEighth = kBeat / 2.0;
constexpr double kBar = kBeat * 4.0;
constexpr int kBars = 16;

// "C5" -> 72; sharps as "F#5".
int ParseNote(const std::string& text) {
  static constexpr std::array<int, 7> offsets = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const int letter = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
  std::size_t i = 1;
  int semitone = offsets[static_cast<std::size_t>(letter)];
  if (i < text.size() && text[i] == '#') {
    ++semitone;
    ++i;
  }
  const int octave = std::stoi(text.substr(i));
  return 12 * (octave + 1) + semitone;
}

// One bar of melody: notes with lengths in eighths, "r" for a rest ("E5:2 G5:2 r:4").
struct Bar {
  const char* chord;  // root, third, fifth as note names
  const char* melody;
};

constexpr std::array<Bar, kBars> kSong = {{
    {"C3 E3 G3", "E5:2 G5:2 C6:3 B5:1"},
    {"G2 B2 D3", "D6:2 B5:2 G5:4"},
    {"A2 C3 E3", "C6:2 A5:2 E5:2 A5:2"},
    {"F2 A2 C3", "A5:3 G5:1 F5:2 A5:2"},
    {"C3 E3 G3", "G5:2 E5:2 G5:2 C6:2"},
    {"G2 B2 D3", "B5:3 A5:1 G5:2 D5:2"},
    {"F2 A2 C3", "F5:2 A5:2 C6:2 A5:2"},
    {"G2 B2 D3", "G5:6 r:2"},
    {"A2 C3 E3", "E6:2 D6:2 C6:2 A5:2"},
    {"F2 A2 C3", "C6:3 A5:1 F5:4"},
    {"C3 E3 G3", "E5:2 G5:2 C6:2 E6:2"},
    {"G2 B2 D3", "D6:4 B5:2 G5:2"},
    {"A2 C3 E3", "A5:2 C6:2 E6:2 D6:2"},
    {"F2 A2 C3", "C6:2 A5:2 F5:2 A5:2"},
    {"G2 B2 D3", "B5:2 D6:2 G6:2 F6:2"},
    {"G2 B2 D3", "D6:4 B5:2 G5:2"},
}};

}  // namespace

Sound MusicLoop() {
  Track t(kBar * kBars, true, true);
  for (int bar = 0; bar < kBars; ++bar) {
    const double at = kBar * bar;
    std::istringstream chord_in(kSong[static_cast<std::size_t>(bar)].chord);
    std::array<int, 3> chord{};
    for (int& n : chord) {
      std::string name;
      chord_in >> name;
      n = ParseNote(name);
    }
    // Pad: the triad an octave up, two slightly detuned voices spread left and right.
    for (int n : chord) {
      for (float side : {-1.0F, 1.0F}) {
        Tone pad;
        pad.wave = Wave::Triangle;
        pad.freq = NoteHz(n + 12) * (side < 0 ? 0.9975F : 1.0025F);
        pad.duration = static_cast<float>(kBar) + 0.25F;
        pad.attack = 0.25F;
        pad.decay = 1.2F;
        pad.sustain = 0.55F;
        pad.release = 0.4F;
        pad.gain = 0.045F;
        pad.lowpass = 1800.0F;
        pad.pan = side * 0.6F;
        t.AddTone(at, pad);
      }
    }
    // Bass: root, fifth, octave, fifth on the beats, with a pickup eighth before beat 1.
    const std::array<int, 4> steps = {chord[0], chord[2], chord[0] + 12, chord[2]};
    for (int beat = 0; beat < 4; ++beat) {
      Tone bass;
      bass.wave = Wave::Triangle;
      bass.freq = NoteHz(steps[static_cast<std::size_t>(beat)]);
      bass.duration = static_cast<float>(kBeat) * 0.9F;
      bass.attack = 0.005F;
      bass.decay = 0.18F;
      bass.sustain = 0.25F;
      bass.release = 0.05F;
      bass.gain = 0.28F;
      bass.lowpass = 900.0F;
      bass.pan = -0.1F;
      t.AddTone(at + kBeat * beat, bass);
      Tone sub = bass;
      sub.wave = Wave::Sine;
      sub.gain = 0.18F;
      t.AddTone(at + kBeat * beat, sub);
    }
    // Drums: soft kick on 1 and 3, clap on 2 and 4, hats on the off-beats.
    for (int beat = 0; beat < 4; ++beat) {
      const double b = at + kBeat * beat;
      if (beat % 2 == 0) {
        t.AddKick(b, 0.32F);
      } else {
        t.AddClap(b, 0.1F, static_cast<std::uint32_t>(bar * 8 + beat + 1));
      }
      t.AddHat(b + kEighth, 0.05F, static_cast<std::uint32_t>(bar * 16 + beat + 3));
    }
    // Melody: mallet notes, with a quiet echo a dotted eighth later on the other side.
    std::istringstream melody(kSong[static_cast<std::size_t>(bar)].melody);
    std::string item;
    double pos = at;
    while (melody >> item) {
      const std::size_t colon = item.find(':');
      const int eighths = std::stoi(item.substr(colon + 1));
      const double length = kEighth * eighths;
      const std::string note = item.substr(0, colon);
      if (note != "r") {
        const float hz = NoteHz(ParseNote(note));
        const float dur = static_cast<float>(length) + 0.35F;
        t.AddPluck(pos, hz, dur, 0.26F, 0.25F);
        t.AddPluck(pos + kEighth * 1.5, hz, dur, 0.07F, -0.5F);
      }
      pos += length;
    }
    // A sparkle at the top of every fourth bar.
    if (bar % 4 == 3) t.AddBell(at + kBeat * 3.5, NoteHz(chord[0] + 36), 0.8F, 0.035F, 0.7F);
  }
  t.Reverb(0.35F, 0.8F);
  return t.ToSound(0.8F);
}

}  // namespace jollop::frontend::synth
