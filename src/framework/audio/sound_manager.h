#pragma once
// The kit's sound effects: clips by name played through a pool of short-lived players, and
// the background music muted or unmuted. Its switches are "sound_enabled" and
// "music_enabled" (1 on, 0 off), apart from the framework audio's own.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "framework/audio/audio_clip.h"

namespace jollop::framework {

class ObjectPool;

// Every effect the game plays through the kit's manager.
const std::vector<std::string>& EffectNames();

// One pooled audio player.
class SoundFx : public engine::CloneableComponent<SoundFx> {
 public:
  // Plays the clip and returns the player to its pool after the clip's length plus 0.1 s
  // (a looping clip therefore plays about once).
  void Play(const AudioClip& clip, bool loop);
  const std::string& clipName() const { return clip_.name; }

 private:
  engine::Routine ReturnAfter(float seconds);
  AudioClip clip_;
};

// The looping music of the scene object "BackgroundMusic"; one copy survives scene changes.
class BackgroundMusic : public engine::Component {
 public:
  static constexpr const char* kObjectName = "BackgroundMusic";
  std::string music = "Music";
  static BackgroundMusic* Instance();
  void SetMute(bool mute);
  bool mute() const { return mute_; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  bool mute_ = false;
};

class SoundManager : public engine::Component {
 public:
  static constexpr const char* kSoundKey = "sound_enabled";
  static constexpr const char* kMusicKey = "music_enabled";

  static SoundManager* Instance();

  explicit SoundManager(std::vector<AudioClip> clips = {}) : sounds(std::move(clips)) {}

  void AddSounds(const std::vector<AudioClip>& list);
  void RemoveSounds(const std::vector<AudioClip>& list);
  void PlaySound(std::string_view soundName, bool loop = false);
  void PlaySound(const AudioClip* clip, bool loop = false);
  void SetSoundEnabled(bool on);
  void SetMusicEnabled(bool on);
  void ToggleSound();
  void ToggleMusic();
  static bool SoundEnabled();
  static bool MusicEnabled();

  std::vector<AudioClip> sounds;
  ObjectPool* soundPool = nullptr;
  std::map<std::string, AudioClip, std::less<>> nameToSound;
  BackgroundMusic* bgMusic = nullptr;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void FindMusic();
};

// Plays one named effect, for buttons whose click is wired to it.
class PlaySound : public engine::CloneableComponent<PlaySound> {
 public:
  void Play(std::string_view soundName);
};

}  // namespace jollop::framework
