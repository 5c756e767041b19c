#pragma once
// The framework's audio: short tones batched and de-duplicated per six-frame window, a music
// player, the four switches "sound", "music", "vibrate" and "left_hand_status", and
// vibration requests turned into haptic feedback.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "framework/audio/audio_clip.h"

namespace jollop::framework {

enum class VibrateLevel : std::int32_t { Light = 0, Medium = 1, Heavy = 2 };

class AudioManager : public engine::Component {
 public:
  static constexpr int MAX_TONE_SAME_TIME = 20;
  static constexpr int MAX_TONE_COUNT = 1000;
  static constexpr int kFlushEveryFrames = 6;
  static constexpr float kMusicVolume = 0.5f;

  // Set while the component exists.
  static AudioManager* Instance();

  // The configuration asset's clips, copied into the lists at creation.
  AudioManager(std::vector<AudioClip> toneClips = {}, std::vector<AudioClip> musicClips = {});

  void PlayTone(std::string_view toneName);
  void PlayToneStop();
  void PlayMusic(std::string_view musicName, bool loop = true);
  void RestoreMusic();
  void StopMusic();
  void PauseMusic();
  // Both lists become the configuration's clips followed by the extra ones (either may be null).
  void RefreshSoundCache(const std::vector<AudioClip>* toneList, const std::vector<AudioClip>* musicList);
  void Vibrate(VibrateLevel level);
  // The app leaves or returns to the foreground.
  void OnApplicationPause(bool paused);

  bool MusicStatus() const { return musicStatus_; }
  void SetMusicStatus(bool on);
  bool SoundStatus() const { return soundStatus_; }
  void SetSoundStatus(bool on);
  bool VibrateStatus() const { return vibrateStatus_; }
  void SetVibrateStatus(bool on);
  bool LeftHandStatus() const { return leftHandStatus_; }
  void SetLeftHandStatus(bool on);

  const std::string& currentMusicName() const { return currentMusicName_; }
  const std::string& lastMusicName() const { return lastMusicName_; }
  bool musicPlaying() const { return musicPlaying_; }
  int queuedTones() const { return toneQueueIndex_; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void RebuildMaps();
  void Flush();

  std::vector<AudioClip> configTones_, configMusic_;
  std::vector<AudioClip> toneAudioClipList_, musicAudioClipList_;
  std::unordered_map<std::string, int> toneAudioClipDictionary_, musicAudioClipDictionary_;
  std::array<int, MAX_TONE_SAME_TIME> toneQueue_{};
  int toneQueueIndex_ = 0;
  std::vector<bool> tonePlayFlagArray_ = std::vector<bool>(MAX_TONE_COUNT, false);
  std::string currentMusicName_, lastMusicName_;
  int playingMusic_ = -1;  // the clip on the music player
  bool musicLoop_ = true;
  bool musicPlaying_ = false;
  bool musicPaused_ = false;
  bool musicStatus_ = true, soundStatus_ = true, vibrateStatus_ = true, leftHandStatus_ = false;
};

}  // namespace jollop::framework
