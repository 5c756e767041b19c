/*
 * Gives each sound name a number the page knows it by and sends the page play, music and volume
 * calls by that number. AheadId has the page's worker make a sound, and falls back to SoundId,
 * which makes it on the spot; both record the number in ids_, so a name is made once. Effects go
 * to the page at once, while music waits in pendingMusic_ until Update finds the page's sound
 * running.
 */
#include "frontend/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>

#include "frontend/audio_synth/catalogue.h"
#include "platform/log.h"

namespace jollop::frontend::web {
namespace {

// HEAP16 counts in 16-bit units, hence the halved address: byte 4096 is element 2048. The subarray
// is a view of memory that SoundId frees on return, so the page must not keep it past the call.
EM_JS(void, jollop_page_sound, (int id, const std::int16_t* samples, int count, int rate, int channels), {
  Module.jollopPage.sound(id, HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate, channels);
});
EM_JS(void, jollop_page_play, (int id, double volume), { Module.jollopPage.play(id, volume); });
EM_JS(void, jollop_page_music, (int id, double volume, int loop), { Module.jollopPage.music(id, volume, loop); });
EM_JS(void, jollop_page_music_volume, (double volume), { Module.jollopPage.musicVolume(volume); });
EM_JS(int, jollop_page_sound_running, (), { return Module.jollopPage.soundRunning() ? 1 : 0; });
// Asks the page's sound worker to make `name` as sound `id`; 0 when the page has no worker.
EM_JS(int, jollop_page_make_sound, (int id, const char* name), {
  return Module.jollopPage.makeSound(id, UTF8ToString(name)) ? 1 : 0;
});

bool InCatalogue(const std::string& name) {
  for (const std::string& n : synth::SoundNames())
    if (n == name) return true;
  return false;
}

}  // namespace

WebAudio::WebAudio(Options options) : options_(std::move(options)) {
  if (!options_.source) {
    // Set before the loop below, because AheadId may fall back to SoundId, which calls it.
    options_.source = [](std::string_view name) { return synth::Synthesize(name); };
    // The catalogue is made ahead, on the page's worker, while the first screens load: the
    // music first (the first tap starts it), then the effects.
    if (!options_.mute) {
      AheadId(options_.defaultMusic);
      for (const std::string& name : synth::SoundNames()) AheadId(name);
    }
  }
}

int WebAudio::AheadId(const std::string& name) {
  if (auto it = ids_.find(name); it != ids_.end()) return it->second;
  if (InCatalogue(name)) {
    const int id = nextId_;
    // The number is used up once the page accepts the request; if it refuses, SoundId hands out
    // the same one. From then on the name has an id although its samples may still be on their
    // way.
    if (jollop_page_make_sound(id, name.c_str())) {
      ++nextId_;
      ids_[name] = id;
      return id;
    }
  }
  return SoundId(name);  // no worker (or not the catalogue's): made here
}

int WebAudio::SoundId(const std::string& name) {
  if (auto it = ids_.find(name); it != ids_.end()) return it->second;
  if (unknown_.count(name)) return 0;
  std::optional<synth::Sound> sound = options_.source(name);
  if (!sound || sound->samples.empty()) {
    // Remembered so that a missing name is tried and warned about once, not at each play. The 0
    // returned is free to mean "none" since ids start at 1.
    unknown_.insert(name);
    platform::LogWarning("No sound named " + name);
    return 0;
  }
  const int id = nextId_++;
  jollop_page_sound(id, sound->samples.data(), static_cast<int>(sound->samples.size()), sound->sample_rate,
                    sound->channels);
  ids_[name] = id;
  return id;
}

void WebAudio::PlayEffect(const std::string& name, float volume) {
  if (options_.mute) return;
  if (const int id = SoundId(name)) {
    jollop_page_play(id, std::clamp(volume, 0.0f, 1.0f));
    // Counts effects handed to the page, heard or not.
    ++played_;
  }
}

void WebAudio::PlayMusic(const std::string& name, float volume, bool loop) {
  if (options_.mute) return;
  pendingMusic_ = PendingMusic{name, std::clamp(volume, 0.0f, 1.0f), loop};
  Update();
}

void WebAudio::Update() {
  if (!pendingMusic_ || !jollop_page_sound_running()) return;
  const PendingMusic music = std::move(*pendingMusic_);
  // Cleared before the start, so one request starts the music once.
  pendingMusic_.reset();
  int id = AheadId(music.name);
  // If this gives 0 too, nothing is sent and whatever is playing goes on.
  if (!id && music.name != options_.defaultMusic) id = AheadId(options_.defaultMusic);
  if (id) jollop_page_music(id, music.volume, music.loop ? 1 : 0);
}

void WebAudio::StopMusic() {
  // A track still waiting must go too, or the next Update would start it after the stop.
  pendingMusic_.reset();
  jollop_page_music(0, 0, 0);
}

void WebAudio::SetMusicVolume(float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  // A waiting track carries its own volume, which would otherwise undo this change when it starts.
  if (pendingMusic_) pendingMusic_->volume = volume;
  jollop_page_music_volume(volume);
}

}  // namespace jollop::frontend::web
