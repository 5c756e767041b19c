#pragma once
// The engine's audio output in the browser: the synthesiser's sounds, made once per name,
// handed to the page's Web Audio graph (short effects on their own sources, one looping music
// track). The browser starts sound only after the player's first touch or key; until then
// effects are skipped and the music waits. Making the music takes most of a second, so the
// catalogue's music is made ahead on the page's sound worker (a thread of its own) and starts
// once it is there; effects are short and made here when first played.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/render/renderer.h"
#include "frontend/audio_synth/sound.h"

namespace jollop::frontend::web {

using SoundSource = std::function<std::optional<synth::Sound>(std::string_view name)>;

class WebAudio final : public engine::AudioOutput {
 public:
  struct Options {
    bool mute = false;
    SoundSource source;                   // empty: the synthesiser's catalogue
    std::string defaultMusic = "Music";   // played for a music name the catalogue lacks
  };
  explicit WebAudio(Options options);
  WebAudio() : WebAudio(Options{}) {}

  void PlayEffect(const std::string& name, float volume) override;
  void PlayMusic(const std::string& name, float volume, bool loop) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;

  // Called once per frame: starts the music asked for once the page's sound is running.
  void Update();

  int effectsPlayed() const { return played_; }

 private:
  // The page's id for a sound, uploading it first; 0 when there is no such sound.
  int SoundId(const std::string& name);
  // The same for music: made on the page's worker when it can be, ready some time later.
  int MusicId(const std::string& name);

  Options options_;
  std::unordered_map<std::string, int> ids_;
  std::unordered_set<std::string> unknown_;
  int nextId_ = 1;
  int played_ = 0;
  struct PendingMusic {
    std::string name;
    float volume = 1;
    bool loop = true;
  };
  std::optional<PendingMusic> pendingMusic_;
};

}  // namespace jollop::frontend::web
