/*
 * Turns sound names into synthesised WAV data in memory and plays it through SDL_mixer. The
 * constructor opens the device, and open_ then gates playback, so without a device no sound is
 * made or loaded. Effects go through a cache of chunks that lasts until destruction, while music
 * holds one track, replaced when another name is asked for. Both share the set of unknown names,
 * so a missing name is logged once.
 */
#include "frontend/sdl/host/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "frontend/audio_synth/catalogue.h"
#include "frontend/audio_synth/wav.h"
#include "platform/log.h"

namespace jollop::frontend {
namespace {

// 0.5 gives 64 of SDL_mixer's 128 steps; 1.7 is clamped and gives 128.
int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

SdlAudio::SdlAudio(Options options) : options_(std::move(options)) {
  if (!options_.source) options_.source = [](std::string_view name) { return synth::Synthesize(name); };
  if (options_.mute) return;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      platform::LogWarning(std::string("No audio, the game goes on silently: ") + SDL_GetError());
      return;
    }
    // Remembered so that only a subsystem started here is shut down here, not one the host had
    // running.
    ownsSubsystem_ = true;
  }
  if (Mix_OpenAudio(synth::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
    platform::LogWarning(std::string("No audio, the game goes on silently: ") + Mix_GetError());
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    return;
  }
  Mix_AllocateChannels(16);
  open_ = true;
}

SdlAudio::~SdlAudio() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  if (music_) Mix_FreeMusic(music_);
  // Chunks are freed while the mixer is still open, after every channel has been halted.
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  if (open_) Mix_CloseAudio();
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::Chunk(const std::string& name) {
  if (auto it = chunks_.find(name); it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  if (std::optional<synth::Sound> sound = options_.source(name)) {
    // Through WAV so the mixer converts rate and channels to the device's format.
    const std::vector<std::uint8_t> wav = synth::EncodeWav(*sound);
    chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!chunk) platform::LogWarning("Cannot load sound \"" + name + "\": " + Mix_GetError());
  } else if (unknown_.insert(name).second) {
    platform::LogWarning("Unknown sound effect \"" + name + "\"");
  }
  // A failure is stored as null too, so a bad name is not synthesised again on each play.
  chunks_[name] = chunk;
  return chunk;
}

void SdlAudio::PlayEffect(const std::string& name, float volume) {
  if (!open_ || name.empty()) return;
  Mix_Chunk* chunk = Chunk(name);
  if (!chunk) return;
  const int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) return;  // every channel busy: this one is dropped
  // The mixer picks the channel, so the volume can be set only once playing has begun.
  Mix_Volume(channel, MixVolume(volume));
  ++started_;
}

void SdlAudio::PlayMusic(const std::string& name, float volume, bool loop) {
  if (!open_) return;
  // Asking for the track already playing changes only its volume; one that has ended skips the
  // loading and starts again below.
  if (name == musicName_ && music_ && Mix_PlayingMusic()) {
    Mix_VolumeMusic(MixVolume(volume));
    return;
  }
  if (name != musicName_ || !music_) {
    StopMusic();
    std::optional<synth::Sound> sound = options_.source(name);
    if (!sound && !options_.defaultMusic.empty() && name != options_.defaultMusic) {
      if (unknown_.insert(name).second)
        platform::LogInfo("No music named \"" + name + "\"; playing \"" + options_.defaultMusic + "\"");
      sound = options_.source(options_.defaultMusic);
    }
    if (!sound) {
      if (unknown_.insert(name).second) platform::LogWarning("Unknown music \"" + name + "\"");
      return;
    }
    musicWav_ = synth::EncodeWav(*sound);
    music_ = Mix_LoadMUS_RW(SDL_RWFromConstMem(musicWav_.data(), static_cast<int>(musicWav_.size())), 1);
    if (!music_) {
      platform::LogWarning("Cannot load music \"" + name + "\": " + Mix_GetError());
      return;
    }
    // The requested name is kept even when the default plays in its place, so repeating the
    // request does not restart the track.
    musicName_ = name;
  }
  Mix_VolumeMusic(MixVolume(volume));
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0)
    platform::LogWarning("Cannot play music \"" + name + "\": " + Mix_GetError());
}

void SdlAudio::StopMusic() {
  if (!open_) return;
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  // Cleared only after the music is freed, since the track streams from these bytes.
  musicWav_.clear();
  musicName_.clear();
}

void SdlAudio::SetMusicVolume(float volume) {
  if (open_) Mix_VolumeMusic(MixVolume(volume));
}

bool SdlAudio::musicPlaying() const { return open_ && music_ && Mix_PlayingMusic() != 0; }

}  // namespace jollop::frontend
