/*
 * Mixes tones, filtered noise and drum hits additively into float channel buffers, then scales the
 * mix to 16-bit PCM. Pitched voices fill in a Tone for AddTone, the hat and clap fill in a Noise
 * for AddNoise, and both loops end in the private Add, which applies the pan gains and wraps or
 * drops frames past the end. Levels may exceed 1.0 while mixing, because only ToSound normalises.
 * Reverb rewrites the buffers from what they hold at that moment, so voices added after it stay
 * dry.
 */
#include "frontend/audio_synth/voices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace jollop::frontend::synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kRate = static_cast<float>(kSampleRate);

// Band-limiting correction at a waveform step (polyBLEP), keeps square and saw from aliasing.
float Blep(float t, float dt) {
  // Here t is the phase since the step and dt the phase covered by one sample. The correction runs
  // from -1 to 0 over the sample after the step and from 0 to 1 over the sample before it, so a
  // jump from -1 to 1 meets at 0 from both sides.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0F;
  }
  if (t > 1.0F - dt) {
    t = (t - 1.0F) / dt;
    return t * t + t + t + 1.0F;
  }
  return 0.0F;
}

// Sine of a phase in turns, from an interpolated table (ample precision for audio).
float Sine(float turns) {
  constexpr int kSize = 4096;
  // Built once, on the first call. The extra last entry repeats the start of the cycle, so reading
  // i + 1 works when i is 4095.
  static const std::array<float, kSize + 1> table = [] {
    std::array<float, kSize + 1> t{};
    for (int i = 0; i <= kSize; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kSize));
    return t;
  }();
  turns -= std::floor(turns);
  const float x = turns * kSize;
  const auto i = static_cast<std::size_t>(x);
  const float frac = x - static_cast<float>(i);
  return table[i] + (table[i + 1] - table[i]) * frac;
}

float Oscillate(Wave wave, float phase, float dt) {
  switch (wave) {
    case Wave::Sine: return Sine(phase);
    // Runs from -1 at phase 0 to 1 at phase 0.5 and back. It has no jump, so it gets no step
    // correction.
    case Wave::Triangle: return 1.0F - 4.0F * std::abs(phase - 0.5F);
    case Wave::Square: {
      float v = phase < 0.5F ? 1.0F : -1.0F;
      v += Blep(phase, dt);
      // The square rises at phase 0 and falls at 0.5. Shifting by half a turn brings the falling
      // edge to 0, where the same correction is subtracted instead of added.
      float shifted = phase + 0.5F;
      shifted -= std::floor(shifted);
      v -= Blep(shifted, dt);
      return v;
    }
    // The saw drops from 1 to -1 when the phase wraps, hence the minus sign on the correction.
    case Wave::Saw: return 2.0F * phase - 1.0F - Blep(phase, dt);
  }
  return 0.0F;
}

// Level at t seconds for AddNoise: a linear attack to 1, an exponential fall towards sustain, then
// a linear release that multiplies whatever is left. With decay 0 the level stays at 1 and sustain
// is ignored. For the hat, 0.012 s after its attack the level is exp(-1), about 0.37. AddTone
// builds the same shape step by step, so change both together.
float Envelope(float t, float duration, float attack, float decay, float sustain, float release) {
  float a = 1.0F;
  if (attack > 0.0F && t < attack) {
    a = t / attack;
  } else if (decay > 0.0F) {
    a = sustain + (1.0F - sustain) * std::exp(-(t - attack) / decay);
  }
  if (release > 0.0F && t > duration - release) a *= std::max(0.0F, (duration - t) / release);
  return a;
}

// Chamberlin state-variable filter, stable for cutoffs well below the sample rate.
struct Svf {
  float low = 0.0F;
  float band = 0.0F;
  float Step(float in, float cutoff, float damping, FilterMode mode) {
    // Sine takes turns, so this is 2 * sin(pi * cutoff / rate). The cap is about 6785 Hz and keeps
    // f below 1; the hat's 7000 Hz therefore runs at the cap.
    const float f = 2.0F * Sine(std::min(cutoff, kRate / 6.5F) / (2.0F * kRate));
    // The order matters: low uses the previous band, high uses the new low, and band then uses the
    // new high. Both fields carry over to the next sample.
    low += f * band;
    const float high = in - low - damping * band;
    band += f * high;
    switch (mode) {
      case FilterMode::Low: return low;
      case FilterMode::Band: return band;
      case FilterMode::High: return high;
    }
    return low;
  }
};

}  // namespace

// Shifts and xors never turn a nonzero state into zero, and the constructor replaces a zero seed,
// so the sequence cannot get stuck. The top 24 bits fit a float exactly: 0 gives -1 and 16777215
// gives just under 1.
float Rng::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_ >> 8) / 8388608.0F - 1.0F;
}

float NoteHz(int midi) { return 440.0F * std::pow(2.0F, static_cast<float>(midi - 69) / 12.0F); }

// The length is at least one frame, which keeps the modulo in Add valid. On a mono track right_
// stays empty, so it must not be indexed without checking stereo_.
Track::Track(double seconds, bool stereo, bool wrap)
    : stereo_(stereo), wrap_(wrap), left_(static_cast<std::size_t>(std::max(1.0, seconds * kSampleRate)), 0.0F) {
  if (stereo_) right_.assign(left_.size(), 0.0F);
}

// Works out the pan gains on each call. The voice loops compute them once and use the other
// overload, sparing a sine and cosine per sample.
void Track::Add(std::size_t frame, float value, float pan) { Add(frame, value, PanGains(pan)); }

// Pan 0 gives an angle of pi/4 and gains of 1 and 1; pan 1 gives 0 on the left and about 1.41 on
// the right. A mono track ignores pan.
Track::Pan Track::PanGains(float pan) const {
  if (!stereo_) return {1.0F, 0.0F};
  // Equal-power pan, unity in the middle.
  const float angle = (std::clamp(pan, -1.0F, 1.0F) + 1.0F) * 0.25F * static_cast<float>(kTwoPi / 2.0);
  return {std::cos(angle) * 1.41421356F, std::sin(angle) * 1.41421356F};
}

void Track::Add(std::size_t frame, float value, Pan gains) {
  if (frame >= left_.size()) {
    if (!wrap_) return;
    frame %= left_.size();
  }
  left_[frame] += value * gains.left;
  if (stereo_) right_[frame] += value * gains.right;
}

// Renders one tone sample by sample, updating frequency, envelope and filter incrementally. A
// negative start is moved to 0, which shifts the tone rather than cutting its head.
void Track::AddTone(double start, const Tone& tone) {
  const auto first = static_cast<std::size_t>(std::max(0.0, start * kSampleRate));
  auto count = static_cast<std::size_t>(tone.duration * kRate);
  if (tone.decay > 0.0F && tone.sustain <= 0.0F) {
    // Stop once the decay is below -80 dB; nothing audible is left after that.
    count = std::min(count, static_cast<std::size_t>((tone.attack + tone.decay * 9.3F) * kRate));
  }
  const float glide = tone.glide > 0.0F ? tone.glide : tone.duration;
  const float ratio = tone.freq_end > 0.0F ? tone.freq_end / tone.freq : 1.0F;
  const bool steady = ratio == 1.0F && tone.vibrato_hz <= 0.0F;
  // Samples until the target is reached; the frequency then holds. The kick covers about 3969
  // samples from 150 to 45 Hz, a factor near 0.9997 each. The floor of 1 below avoids dividing by
  // zero for a very short glide.
  const auto glide_end = static_cast<std::size_t>(glide * kRate);
  // The glide is exponential, so the frequency is multiplied by a constant step per sample.
  const float glide_step = std::pow(ratio, 1.0F / std::max<float>(static_cast<float>(glide_end), 1.0F));
  const auto attack_end = static_cast<std::size_t>(tone.attack * kRate);
  const float decay_step = tone.decay > 0.0F ? std::exp(-1.0F / (tone.decay * kRate)) : 1.0F;
  // 1200 cents make one octave, a factor of 2, so cents become a logarithm by way of ln 2. A depth
  // of 50 cents swings the frequency by a factor of about 1.029 either way.
  const float vib_depth = tone.vibrato_cents / 1200.0F * 0.69314718F;  // in natural-log units
  // Phase is accumulated rather than computed as frequency times time, so a changing frequency
  // bends the wave without jumps. Double precision keeps rounding from building up over long
  // tones.
  double phase = 0.0;
  float freq = tone.freq;
  float decaying = 1.0F;  // the part of the envelope above the sustain level
  float lp1 = 0.0F;
  float lp2 = 0.0F;
  // Coefficient of a one-pole low-pass; the loop runs two in series for a steeper slope.
  const float lp_k = tone.lowpass > 0.0F ? 1.0F - std::exp(-static_cast<float>(kTwoPi) * tone.lowpass / kRate) : 1.0F;
  const float release = std::max(tone.release, 0.0F);
  const Pan gains = PanGains(tone.pan);
  for (std::size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kRate;
    // Takes the value before the glide step, so the first sample sounds at tone.freq. Vibrato
    // changes only f; applied to freq it would pile up from sample to sample.
    float f = freq;
    if (!steady) {
      if (i < glide_end) freq *= glide_step;
      if (tone.vibrato_hz > 0.0F) f *= std::exp(vib_depth * Sine(static_cast<float>(tone.vibrato_hz * t)));
    }
    const float dt = f / kRate;
    float v = Oscillate(tone.wave, static_cast<float>(phase), dt);
    phase += dt;
    if (phase >= 1.0) phase -= std::floor(phase);
    if (tone.lowpass > 0.0F) {
      lp1 += (v - lp1) * lp_k;
      lp2 += (lp1 - lp2) * lp_k;
      v = lp2;
    }
    float env;
    // An attack shorter than one sample makes attack_end 0, so the division by tone.attack is not
    // reached for a zero attack.
    if (i < attack_end) {
      env = t / tone.attack;
    } else {
      env = tone.decay > 0.0F ? tone.sustain + (1.0F - tone.sustain) * decaying : 1.0F;
      decaying *= decay_step;
    }
    // Timed from the full duration, not from count, so a tone cut short above may end before this
    // fade begins.
    if (release > 0.0F && t > tone.duration - release) env *= std::max(0.0F, (tone.duration - t) / release);
    Add(first + i, v * tone.gain * env, gains);
  }
}

// Filters seeded noise while the cutoff moves by a constant factor per sample, reaching cutoff_end
// on the last one. Equal settings and seed give the same samples, so repeated hits need different
// seeds to vary.
void Track::AddNoise(double start, const Noise& noise) {
  const auto first = static_cast<std::size_t>(std::max(0.0, start * kSampleRate));
  const auto count = static_cast<std::size_t>(noise.duration * kRate);
  const float ratio = noise.cutoff_end > 0.0F ? noise.cutoff_end / noise.cutoff : 1.0F;
  // Damping is the inverse of resonance: the clap's 1.2 gives about 0.83. The floor of 0.3 limits
  // it to about 3.3.
  const float damping = 1.0F / std::max(noise.resonance, 0.3F);
  Rng rng(noise.seed);
  Svf svf;
  const Pan gains = PanGains(noise.pan);
  const float cutoff_step = std::pow(ratio, 1.0F / std::max<float>(static_cast<float>(count), 1.0F));
  float cutoff = noise.cutoff;
  for (std::size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kRate;
    cutoff *= cutoff_step;
    float v = svf.Step(rng.Next(), cutoff, damping, noise.mode);
    v *= noise.gain * Envelope(t, noise.duration, noise.attack, noise.decay, noise.sustain, noise.release);
    Add(first + i, v, gains);
  }
}

void Track::AddBell(double start, float freq, float duration, float gain, float pan) {
  constexpr std::array<float, 5> ratios = {1.0F, 2.0F, 2.76F, 4.07F, 5.43F};
  constexpr std::array<float, 5> levels = {1.0F, 0.45F, 0.3F, 0.18F, 0.1F};
  for (std::size_t k = 0; k < ratios.size(); ++k) {
    const float f = freq * ratios[k];
    // Drops partials above 19845 Hz, close to half the sample rate. For a 4000 Hz bell the last
    // one, at 21720 Hz, is left out.
    if (f > kRate * 0.45F) continue;
    Tone t;
    t.freq = f;
    t.duration = duration;
    t.attack = 0.002F;
    // The first partial decays with 0.35 of the duration, the fifth with about 0.076 of it.
    t.decay = duration * 0.35F / (1.0F + static_cast<float>(k) * 0.9F);
    t.release = std::min(0.05F, duration * 0.3F);
    t.gain = gain * levels[k];
    t.pan = pan;
    AddTone(start, t);
  }
}

void Track::AddPluck(double start, float freq, float duration, float gain, float pan) {
  Tone body;
  body.freq = freq;
  body.duration = duration;
  body.attack = 0.004F;
  body.decay = std::min(0.35F, duration * 0.6F);
  body.sustain = 0.08F;
  body.release = std::min(0.06F, duration * 0.3F);
  body.gain = gain;
  body.pan = pan;
  AddTone(start, body);
  // The copies keep the body's timing and pan. Their zero sustain lets AddTone stop them early:
  // the knock ends after about 0.24 s, while the body runs its full length.
  Tone knock = body;
  knock.freq = freq * 4.0F;
  knock.decay = 0.025F;
  knock.sustain = 0.0F;
  knock.gain = gain * 0.25F;
  AddTone(start, knock);
  Tone warm = body;
  warm.wave = Wave::Triangle;
  warm.freq = freq * 2.0F;
  warm.decay = 0.08F;
  warm.sustain = 0.0F;
  warm.gain = gain * 0.2F;
  AddTone(start, warm);
}

void Track::AddKick(double start, float gain) {
  Tone t;
  t.freq = 150.0F;
  t.freq_end = 45.0F;
  t.glide = 0.09F;
  t.duration = 0.28F;
  t.attack = 0.001F;
  t.decay = 0.09F;
  t.release = 0.05F;
  t.gain = gain;
  AddTone(start, t);
}

void Track::AddHat(double start, float gain, std::uint32_t seed) {
  Noise n;
  n.duration = 0.05F;
  n.attack = 0.001F;
  n.decay = 0.012F;
  n.mode = FilterMode::High;
  n.cutoff = 7000.0F;
  n.gain = gain;
  n.pan = 0.35F;
  n.seed = seed;
  AddNoise(start, n);
}

void Track::AddClap(double start, float gain, std::uint32_t seed) {
  Noise n;
  n.duration = 0.16F;
  n.attack = 0.002F;
  n.decay = 0.045F;
  n.mode = FilterMode::Band;
  n.cutoff = 1700.0F;
  n.resonance = 1.2F;
  n.gain = gain;
  n.pan = -0.15F;
  n.seed = seed;
  AddNoise(start, n);
}

namespace {

// One channel of the room: parallel damped combs into series all-passes.
class Room {
 public:
  // The differing delay lengths keep the echoes from coinciding. Feedback must stay below 1, since
  // the damping passes low frequencies unchanged and would not stop them from growing.
  Room(int spread, float feedback) : feedback_(feedback) {
    for (int d : {1116, 1188, 1277, 1356, 1422, 1491}) combs_.push_back({std::vector<float>(static_cast<std::size_t>(d + spread)), 0, 0.0F});
    for (int d : {556, 441, 341}) allpasses_.push_back({std::vector<float>(static_cast<std::size_t>(d + spread)), 0, 0.0F});
  }
  float Step(float in) {
    float out = 0.0F;
    for (Line& c : combs_) {
      // The slot at pos holds what was written one full buffer ago; it is read before being
      // overwritten, which makes the delay.
      const float y = c.buffer[c.pos];
      c.state = y * 0.7F + c.state * 0.3F;  // damping: highs die sooner
      c.buffer[c.pos] = in + c.state * feedback_;
      if (++c.pos == c.buffer.size()) c.pos = 0;
      out += y;
    }
    out *= 1.0F / static_cast<float>(combs_.size());
    // Each stage takes the previous stage's output through out, so the buffer must be written
    // before out is replaced.
    for (Line& a : allpasses_) {
      const float y = a.buffer[a.pos];
      a.buffer[a.pos] = out + y * 0.5F;
      if (++a.pos == a.buffer.size()) a.pos = 0;
      out = y - out * 0.5F;
    }
    return out;
  }

 private:
  struct Line {
    std::vector<float> buffer;
    std::size_t pos;
    float state;
  };
  float feedback_;
  std::vector<Line> combs_;
  std::vector<Line> allpasses_;
};

// The buffer keeps its length, so on a non-circular track any ringing past the end is lost.
void ApplyRoom(std::vector<float>& samples, int spread, float wet, float room, bool wrap) {
  Room r(spread, room);
  const std::vector<float> dry = samples;
  if (wrap) {
    // Run the loop's last seconds through the room first, so the start of the loop hears
    // the tail of its end; the room forgets anything older.
    const std::size_t preroll = std::min<std::size_t>(dry.size(), 3 * kSampleRate);
    for (std::size_t i = dry.size() - preroll; i < dry.size(); ++i) r.Step(dry[i]);
  }
  for (std::size_t i = 0; i < dry.size(); ++i) samples[i] = dry[i] + wet * r.Step(dry[i]);
}

}  // namespace

void Track::Reverb(float wet, float room) {
  ApplyRoom(left_, 0, wet, room, wrap_);
  // The right channel's delays are 23 samples longer, so the two sides ring differently and the
  // room sounds wide.
  if (stereo_) ApplyRoom(right_, 23, wet, room, wrap_);
}

Sound Track::ToSound(float peak) const {
  // The tiny floor avoids dividing by zero, so a silent track stays silent. Both channels share
  // one scale, which preserves the stereo balance.
  float loudest = 1e-9F;
  for (float v : left_) loudest = std::max(loudest, std::abs(v));
  for (float v : right_) loudest = std::max(loudest, std::abs(v));
  const float scale = peak / loudest;
  Sound sound;
  sound.channels = stereo_ ? 2 : 1;
  sound.loop = wrap_;
  sound.samples.reserve(left_.size() * static_cast<std::size_t>(sound.channels));
  // At most 441 frames, or 10 ms, and no more than a quarter of the track. With 44100 frames,
  // frame 43659 is scaled by 440/441 and the last by 0, which avoids a click.
  const std::size_t fade = wrap_ ? 0 : std::min<std::size_t>(left_.size() / 4, kSampleRate / 100);
  for (std::size_t i = 0; i < left_.size(); ++i) {
    float g = scale;
    if (fade > 0 && i + fade >= left_.size()) g *= static_cast<float>(left_.size() - 1 - i) / static_cast<float>(fade);
    auto to16 = [&](float v) {
      return static_cast<std::int16_t>(std::lround(std::clamp(v * g, -1.0F, 1.0F) * 32767.0F));
    };
    sound.samples.push_back(to16(left_[i]));
    if (stereo_) sound.samples.push_back(to16(right_[i]));
  }
  return sound;
}

}  // namespace jollop::frontend::synth
