/*
 * Plays named effects through pooled player nodes and keeps one looping background track whose
 * volume is switched between 0 and 1. An effect request looks up its clip, checks the stored
 * switch and hands the clip to a player, which starts a timed routine that gives its node back.
 * The manager and the music each keep a single registered instance: a second one destroys its own
 * node on creation, and the later callbacks check which instance is registered.
 */
#include "framework/audio/sound_manager.h"

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "framework/object_pool.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::framework {
namespace {
SoundManager* g_manager = nullptr;
BackgroundMusic* g_music = nullptr;
engine::InstanceReset g_reset([] {
  g_manager = nullptr;
  g_music = nullptr;
});

// Both switches start on (the first-start defaults). The background music starts before the
// game manager has stored those defaults, so a switch still missing when first read gets its
// default stored here first, as start-up would store it; it is then read with 0 as fallback.
constexpr int kSwitchDefault = 1;

// With no preferences store this gives 0, so both sound and music count as off.
int ReadKey(const char* key) {
  platform::Preferences* prefs = platform::Current().prefs;
  if (!prefs) return 0;
  if (!prefs->HasKey(key)) prefs->SetInt(key, kSwitchDefault);
  return prefs->GetInt(key, 0);
}

void WriteKey(const char* key, int value) {
  if (platform::Preferences* prefs = platform::Current().prefs) prefs->SetInt(key, value);
}
}  // namespace

const std::vector<std::string>& EffectNames() {
  static const std::vector<std::string> names = {
      "CubePress", "CubePressError", "IceBreak", "Bomb", "ColorBomb", "Dynamite", "Collectable",
      "ReachedGoal", "BoosterAward", "Ball", "Stone", "Button", "CoinsPopButton", "BuyPopButton",
  };
  return names;
}

// --- SoundFx ---

void SoundFx::Play(const AudioClip& clip, bool loop) {
  clip_ = clip;
  if (host().audio) host().audio->PlayEffect(clip.name, 1.0f);
  (void)loop;  // the player is returned after one length either way
  // The wait rests on clip.length alone, as the audio is not asked whether the effect has ended: a
  // length of 1 second returns the player after 1.1.
  StartRoutine(ReturnAfter(clip.length + 0.1f));
}

engine::Routine SoundFx::ReturnAfter(float seconds) {
  engine::Wait wait(seconds);
  co_await wait;
  // A player that belongs to no pool is just deactivated.
  if (auto* pooled = node().GetComponent<PooledObject>(); pooled && pooled->pool) {
    pooled->pool->ReturnObject(node());
  } else {
    node().SetActive(false);
  }
}

// --- BackgroundMusic ---

BackgroundMusic* BackgroundMusic::Instance() { return g_music; }

void BackgroundMusic::OnCreate() {
  if (g_music && g_music != this) {
    host().Destroy(node());
    return;
  }
  g_music = this;
  host().DontDestroyOnLoad(node());
}

void BackgroundMusic::OnStart() {
  // A duplicate must not get past this point, or it would start the music a second time.
  if (g_music != this) return;
  if (ReadKey(SoundManager::kMusicKey) == 0) mute_ = true;
  if (host().audio) {
    // Muted music is started too, at volume 0, so that SetMute can bring it in later by volume
    // alone.
    host().audio->PlayMusic(music, mute_ ? 0.0f : 1.0f, true);
  }
}

void BackgroundMusic::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the registered instance.
  if (g_music == this) g_music = nullptr;
}

void BackgroundMusic::SetMute(bool mute) {
  mute_ = mute;
  if (host().audio) host().audio->SetMusicVolume(mute ? 0.0f : 1.0f);
}

// --- SoundManager ---

SoundManager* SoundManager::Instance() { return g_manager; }

void SoundManager::OnCreate() {
  if (g_manager && g_manager != this) {
    host().Destroy(node());
    return;
  }
  g_manager = this;
  if (!node().parent()) host().DontDestroyOnLoad(node());
  // A pool assigned beforehand is kept; if none is found here either, PlaySound logs an error and
  // plays nothing.
  if (!soundPool) soundPool = node().GetComponent<ObjectPool>();
}

void SoundManager::OnStart() {
  if (g_manager != this) return;
  // The map is rebuilt from sounds, so clips passed to AddSounds before this point are dropped.
  // When a name is listed twice, emplace keeps the first clip.
  nameToSound.clear();
  for (const AudioClip& clip : sounds)
    if (!nameToSound.emplace(clip.name, clip).second) platform::LogError("sound manager: the sound " + clip.name + " is listed twice");
  FindMusic();
}

void SoundManager::OnDestroy() {
  if (g_manager == this) g_manager = nullptr;
}

void SoundManager::FindMusic() {
  if (engine::Node* music = host().Find(BackgroundMusic::kObjectName)) bgMusic = music->GetComponent<BackgroundMusic>();
}

void SoundManager::AddSounds(const std::vector<AudioClip>& list) {
  for (const AudioClip& clip : list)
    if (!nameToSound.emplace(clip.name, clip).second) platform::LogError("sound manager: the sound " + clip.name + " is already added");
}

void SoundManager::RemoveSounds(const std::vector<AudioClip>& list) {
  // Removal goes by name alone, whichever list the clip came from.
  for (const AudioClip& clip : list) nameToSound.erase(clip.name);
}

void SoundManager::PlaySound(std::string_view soundName, bool loop) {
  auto it = nameToSound.find(soundName);
  // An unknown name is ignored without a log entry.
  if (it != nameToSound.end()) PlaySound(&it->second, loop);
}

void SoundManager::PlaySound(const AudioClip* clip, bool loop) {
  // The switch is read from the preferences for each effect, so a change applies from the next one
  // on; effects already playing go on.
  if (!clip || ReadKey(kSoundKey) != 1) return;
  if (!soundPool) {
    platform::LogError("sound manager: no player pool");
    return;
  }
  engine::Node& player = soundPool->GetObject();
  if (auto* fx = player.GetComponent<SoundFx>()) fx->Play(*clip, loop);
}

bool SoundManager::SoundEnabled() { return ReadKey(kSoundKey) == 1; }
bool SoundManager::MusicEnabled() { return ReadKey(kMusicKey) == 1; }

void SoundManager::SetSoundEnabled(bool on) { WriteKey(kSoundKey, on ? 1 : 0); }

void SoundManager::SetMusicEnabled(bool on) {
  WriteKey(kMusicKey, on ? 1 : 0);
  // The music object may not have existed when OnStart looked for it, so it is searched for again.
  if (!bgMusic) FindMusic();
  if (bgMusic) bgMusic->SetMute(!on);
}

// Subtracting from 1 swaps 1 and 0. If the key is missing, ReadKey first stores 1, so the first
// toggle switches sound off.
void SoundManager::ToggleSound() { WriteKey(kSoundKey, 1 - ReadKey(kSoundKey)); }

void SoundManager::ToggleMusic() {
  const int value = 1 - ReadKey(kMusicKey);
  WriteKey(kMusicKey, value);
  if (!bgMusic) FindMusic();
  // Here value is already the new state, so 0 means mute.
  if (bgMusic) bgMusic->SetMute(value == 0);
}

// --- PlaySound ---

void PlaySound::Play(std::string_view soundName) {
  if (SoundManager* manager = SoundManager::Instance()) manager->PlaySound(soundName);
}

}  // namespace jollop::framework
