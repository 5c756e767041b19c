#pragma once
// The engine's audio output in the browser: the synthesiser's sounds, made once per name,
// handed to the page's Web Audio graph (short effects on their own sources, one looping music
// track). The browser starts sound only after the player's first touch or key; until then
// effects are skipped and the music waits. Making a sound takes time (the music most of a
// second, an effect a few milliseconds, more on a slow phone), so every sound of the
// catalogue is made ahead on the page's sound worker (a thread of its own) while the game
// loads: the first tap never waits for one. The music starts once it is there; an effect
// asked for before its samples arrive is skipped.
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
  // The same, made on the page's worker when it can be (ready some time later), here
  // otherwise.
  int AheadId(const std::string& name);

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
