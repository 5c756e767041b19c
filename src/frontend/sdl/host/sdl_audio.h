#pragma once
// The engine's audio output on SDL2_mixer: short effects mixed on 16 channels and one music
// track. Sounds come from the synthesiser's catalogue and are made once per name. Without an
// audio device (or when muted) every call is accepted and nothing is heard; the failure is
// logged once as a warning.
#include <SDL_mixer.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/renderer.h"
#include "frontend/audio_synth/sound.h"

namespace jollop::frontend {

using SoundSource = std::function<std::optional<synth::Sound>(std::string_view name)>;

class SdlAudio final : public engine::AudioOutput {
 public:
  struct Options {
    bool mute = false;
    SoundSource source;              // empty: the synthesiser's catalogue
    std::string defaultMusic = "Music";  // played for a music name the catalogue lacks
  };
  explicit SdlAudio(Options options);
  SdlAudio() : SdlAudio(Options{}) {}
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void PlayEffect(const std::string& name, float volume) override;
  void PlayMusic(const std::string& name, float volume, bool loop) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;

  // A device is open and sound can be heard.
  bool available() const { return open_; }
  // Effects that started on a mixer channel.
  int effectsStarted() const { return started_; }
  bool musicPlaying() const;

 private:
  Mix_Chunk* Chunk(const std::string& name);

  Options options_;
  bool open_ = false;
  bool ownsSubsystem_ = false;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::unordered_set<std::string> unknown_;
  Mix_Music* music_ = nullptr;
  std::vector<std::uint8_t> musicWav_;  // the music reads from this while it plays
  std::string musicName_;
  int started_ = 0;
};

}  // namespace jollop::frontend
