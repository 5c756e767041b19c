/*
 * Queues short tones and sends them to the host's audio in batches, drives a single music player,
 * and keeps four on/off switches in the preferences. Requests come in by name; maps built from the
 * clip lists turn a name into a list index, and the queue, the per-tone flags and the music player
 * all hold such indices. Replacing the lists therefore has to empty the queue and look the music
 * up again. Pausing music only sets its volume to 0, while stopping ends it.
 */
#include "framework/audio/audio_manager.h"

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::framework {
namespace {
AudioManager* g_instance = nullptr;
engine::InstanceReset g_reset([] { g_instance = nullptr; });

// The switch under `key`; a missing key is written with its default first.
bool ReadSwitch(const char* key, int fallback) {
  // Without a preferences store the default is used and nothing is written.
  platform::Preferences* prefs = platform::Current().prefs;
  if (!prefs) return fallback != 0;
  if (!prefs->HasKey(key)) prefs->SetInt(key, fallback);
  return prefs->GetInt(key, fallback) != 0;
}

void WriteSwitch(const char* key, bool on) {
  if (platform::Preferences* prefs = platform::Current().prefs) prefs->SetInt(key, on ? 1 : 0);
}

// For the names A, B, A the map ends as A to 2 and B to 1; the clip at index 0 stays in the list
// but can't be reached by name.
void BuildMap(const std::vector<AudioClip>& list, std::unordered_map<std::string, int>& map, const char* duplicateWarning) {
  map.clear();
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    auto [it, added] = map.try_emplace(list[i].name, i);
    if (!added) {
      platform::LogWarning(duplicateWarning + list[i].name);
      it->second = i;  // the last clip with a name wins
    }
  }
}
}  // namespace

std::vector<AudioClip> ClipsNamed(const std::vector<std::string>& names) {
  std::vector<AudioClip> clips;
  clips.reserve(names.size());
  for (const std::string& name : names) clips.push_back({name});
  return clips;
}

AudioManager* AudioManager::Instance() { return g_instance; }

AudioManager::AudioManager(std::vector<AudioClip> toneClips, std::vector<AudioClip> musicClips)
    : configTones_(std::move(toneClips)), configMusic_(std::move(musicClips)) {}

void AudioManager::OnCreate() {
  g_instance = this;
  soundStatus_ = ReadSwitch("sound", 1);
  musicStatus_ = ReadSwitch("music", 1);
  vibrateStatus_ = ReadSwitch("vibrate", 1);
  leftHandStatus_ = ReadSwitch("left_hand_status", 0);
  // The configured lists stay untouched, so RefreshSoundCache can start again from them.
  toneAudioClipList_ = configTones_;
  musicAudioClipList_ = configMusic_;
  RebuildMaps();
}

void AudioManager::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

void AudioManager::RebuildMaps() {
  BuildMap(toneAudioClipList_, toneAudioClipDictionary_, "重复添加音效文件:");
  BuildMap(musicAudioClipList_, musicAudioClipDictionary_, "重复添加音乐文件:");
  if (toneAudioClipList_.size() > static_cast<std::size_t>(MAX_TONE_COUNT))
    platform::LogWarning("audio: more than " + std::to_string(MAX_TONE_COUNT) + " tones; the extra ones never play");
}

void AudioManager::PlayTone(std::string_view toneName) {
  if (!soundStatus_ || toneName.empty()) return;
  auto it = toneAudioClipDictionary_.find(std::string(toneName));
  if (it == toneAudioClipDictionary_.end()) {
    platform::LogError("音效不存在: " + std::string(toneName));
    return;
  }
  const int index = it->second;
  // The range test must come first, because the flag array has just MAX_TONE_COUNT entries. A set
  // flag means the tone is already queued, so three requests before one flush play it once.
  if (index >= MAX_TONE_COUNT || tonePlayFlagArray_[index]) return;
  // Returning before the flag is set leaves a dropped tone free to be requested again after the
  // flush.
  if (toneQueueIndex_ >= MAX_TONE_SAME_TIME) return;  // this flush is full: the request is dropped
  toneQueue_[toneQueueIndex_++] = index;
  tonePlayFlagArray_[index] = true;
}

void AudioManager::OnUpdate() {
  // A tone requested in frame 7 waits for frame 12, the next multiple of six.
  if (host().time().frameCount() % kFlushEveryFrames == 0) Flush();
}

void AudioManager::Flush() {
  for (int i = 0; i < toneQueueIndex_; ++i) {
    const int index = toneQueue_[i];
    if (host().audio) host().audio->PlayEffect(toneAudioClipList_[index].name, 1.0f);
    tonePlayFlagArray_[index] = false;
  }
  toneQueueIndex_ = 0;
}

void AudioManager::PlayToneStop() {
  // Flags are cleared through the queue's entries, so this must run before the count is reset; a
  // flag left set would block its tone for good.
  for (int i = 0; i < toneQueueIndex_; ++i) tonePlayFlagArray_[toneQueue_[i]] = false;
  toneQueueIndex_ = 0;
}

void AudioManager::PlayMusic(std::string_view musicName, bool loop) {
  // Both names are recorded even while music is off, so that SetMusicStatus can later start the
  // track asked for last.
  lastMusicName_ = currentMusicName_;
  currentMusicName_ = std::string(musicName);
  if (!musicStatus_) return;
  auto it = musicAudioClipDictionary_.find(currentMusicName_);
  if (it == musicAudioClipDictionary_.end()) return;
  playingMusic_ = it->second;
  musicLoop_ = loop;
  if (host().audio) host().audio->PlayMusic(musicAudioClipList_[playingMusic_].name, kMusicVolume, loop);
  musicPlaying_ = true;
  musicPaused_ = false;
}

void AudioManager::RestoreMusic() {
  if (!musicStatus_) return;
  // Paused music needs just its volume back. Stopped music is started again from playingMusic_,
  // which StopMusic leaves in place.
  if (musicPlaying_ && musicPaused_) {  // a paused player is not playing: it resumes
    if (host().audio) host().audio->SetMusicVolume(kMusicVolume);
    musicPaused_ = false;
    return;
  }
  if (musicPlaying_ || playingMusic_ < 0) return;
  if (host().audio) host().audio->PlayMusic(musicAudioClipList_[playingMusic_].name, kMusicVolume, musicLoop_);
  musicPlaying_ = true;
  musicPaused_ = false;
}

void AudioManager::StopMusic() {
  if (host().audio) host().audio->StopMusic();
  musicPlaying_ = false;
  musicPaused_ = false;
}

void AudioManager::PauseMusic() {
  if (!musicStatus_ || !musicPlaying_) return;
  if (host().audio) host().audio->SetMusicVolume(0);
  musicPaused_ = true;
}

void AudioManager::OnApplicationPause(bool paused) {
  if (paused) {
    if (musicPlaying_ && host().audio) host().audio->SetMusicVolume(0);
    // Stopped music isn't marked as paused, so coming back to the foreground leaves it alone.
    musicPaused_ = musicPlaying_;
  } else if (musicStatus_ && musicPaused_) {
    if (host().audio) host().audio->SetMusicVolume(kMusicVolume);
    musicPaused_ = false;
  }
}

void AudioManager::RefreshSoundCache(const std::vector<AudioClip>* toneList, const std::vector<AudioClip>* musicList) {
  // Queued indices refer to the old list; after the swap they could name another clip or lie past
  // its end.
  PlayToneStop();
  toneAudioClipList_ = configTones_;
  musicAudioClipList_ = configMusic_;
  if (toneList) toneAudioClipList_.insert(toneAudioClipList_.end(), toneList->begin(), toneList->end());
  if (musicList) musicAudioClipList_.insert(musicAudioClipList_.end(), musicList->begin(), musicList->end());
  // The index is found again by name, since positions may have moved; -1 keeps RestoreMusic from
  // starting anything if the name is gone.
  playingMusic_ = -1;
  RebuildMaps();
  if (auto it = musicAudioClipDictionary_.find(currentMusicName_); it != musicAudioClipDictionary_.end())
    playingMusic_ = it->second;
}

void AudioManager::SetMusicStatus(bool on) {
  // The status is set first because PlayMusic returns early while it is off.
  musicStatus_ = on;
  WriteSwitch("music", on);
  if (on) {
    PlayMusic(currentMusicName_, true);
  } else {
    StopMusic();
  }
}

void AudioManager::SetSoundStatus(bool on) {
  // Switching off stops new requests only; tones already queued still go out with the next flush.
  soundStatus_ = on;
  WriteSwitch("sound", on);
}

void AudioManager::SetVibrateStatus(bool on) {
  vibrateStatus_ = on;
  WriteSwitch("vibrate", on);
}

void AudioManager::SetLeftHandStatus(bool on) {
  leftHandStatus_ = on;
  WriteSwitch("left_hand_status", on);
}

void AudioManager::Vibrate(VibrateLevel level) {
  if (!vibrateStatus_) return;
  platform::Haptics* haptics = platform::Current().haptics;
  if (!haptics) return;
  switch (level) {
    case VibrateLevel::Light: haptics->SelectionFeedback(); break;
    case VibrateLevel::Medium: haptics->DefaultHaptic(); break;
    case VibrateLevel::Heavy: haptics->Vibrate(); break;
  }
}

}  // namespace jollop::framework
