// Both sound services on the launched framework, heard through a recording audio output:
// their separate switches, the tone queue's batching, music remembered while off, the kit's
// pooled effects and the vibration levels.
#include "engine/render/renderer.h"
#include "framework/audio/audio_manager.h"
#include "framework/audio/sound_manager.h"
#include "framework/object_pool.h"
#include "platform/stand_ins/recording_haptics.h"
#include "services_world.h"

namespace jollop::framework {
namespace {

// Stands in for the device's audio and writes down the calls in order, effects apart from music.
// Volumes pass through std::to_string and so carry six decimals: looped music at 0.5 reads "Music
// loop 0.500000", and a pause reads "volume 0.000000". Expected strings in the tests must use
// exactly this form.
class RecordingAudio final : public engine::AudioOutput {
 public:
  void PlayEffect(const std::string& name, float) override { effects.push_back(name); }
  void PlayMusic(const std::string& name, float volume, bool loop) override {
    music.push_back(name + (loop ? " loop " : " once ") + std::to_string(volume));
  }
  void StopMusic() override { music.push_back("stop"); }
  void SetMusicVolume(float volume) override { music.push_back("volume " + std::to_string(volume)); }
  std::vector<std::string> effects, music;
};

// Launches the framework with both services' switches preset. The keys "sound" and "music" belong
// to AudioManager, "sound_enabled" and "music_enabled" to the kit's SoundManager; the tests check
// that neither service reacts to or changes the other's keys.
class SoundServices : public testing::ServicesWorld {
 protected:
  void SetUp() override {
    ServicesWorld::SetUp();
    // Launch hands this pointer to the new host, so it must be set before the first launch. The
    // base TearDown drops the host while the recorder still exists.
    audioOutput = &audio;
  }
  // The switches are stored before the launch so that start-up already sees them. The recorder is
  // emptied at the end, so a test sees just the calls it causes itself.
  void LaunchWith(int sound, int music, int soundEnabled, int musicEnabled) {
    prefs->SetInt("sound", sound);
    prefs->SetInt("music", music);
    prefs->SetInt("sound_enabled", soundEnabled);
    prefs->SetInt("music_enabled", musicEnabled);
    Launch();
    h().StepFrames(6);  // the background music starts; one tone flush has passed
    audio.effects.clear();
    audio.music.clear();
  }
  AudioManager& manager() { return *AudioManager::Instance(); }
  SoundManager& kit() { return *SoundManager::Instance(); }
  RecordingAudio audio;
};

// The kit plays CubePress and the manager plays ui_in, so the list of heard names tells which
// service was silenced. With sound 0 and sound_enabled 1, for example, CubePress alone is heard.
TEST_F(SoundServices, EachServiceHearsOnlyItsOwnSwitch) {
  const struct {
    int sound, soundEnabled;
    std::vector<std::string> heard;
  } cases[] = {
      {1, 1, {"CubePress", "ui_in"}},
      {1, 0, {"ui_in"}},
      {0, 1, {"CubePress"}},
      {0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("sound " + std::to_string(c.sound) + ", sound_enabled " + std::to_string(c.soundEnabled));
    LaunchWith(c.sound, 1, c.soundEnabled, 1);
    const std::size_t idleBefore = kit().soundPool->idleCount();
    kit().PlaySound("CubePress");
    manager().PlayTone("ui_in");
    // Six frames are enough to reach a tone flush from any starting frame, yet short enough that
    // the kit's player has not gone back to the pool.
    h().StepFrames(6);
    EXPECT_EQ(audio.effects, c.heard);
    EXPECT_EQ(kit().soundPool->idleCount(), c.soundEnabled ? idleBefore - 1 : idleBefore)
        << "a player is taken from the pool only for a sound that plays";
  }
}

TEST_F(SoundServices, AFirstStartHearsMusicAndEffectsBeforeAnyDefaultIsStored) {
  // No switch stored yet: the first read stores the first-start default, so the music
  // starts at full volume and both switches read as on.
  Launch();
  // The recorder is deliberately not cleared here, unlike in LaunchWith: the calls made during
  // start-up are what this test examines.
  h().StepFrames(6);
  // The fallback of -1 is neither on nor off, so reading 1 proves that the key was really stored.
  EXPECT_EQ(prefs->GetInt("music_enabled", -1), 1);
  EXPECT_TRUE(kit().MusicEnabled());
  EXPECT_TRUE(kit().SoundEnabled());
  ASSERT_FALSE(audio.music.empty());
  // The leading space makes the search match a volume of exactly zero, in a play call as well as
  // in a volume call.
  for (const std::string& m : audio.music) EXPECT_EQ(m.find(" 0.000000"), std::string::npos) << m;
}

TEST_F(SoundServices, TonesRequestedBetweenFlushesSoundOnceAtTheFlush) {
  LaunchWith(1, 1, 1, 1);
  while (h().host().time().frameCount() % 6 != 0) h().StepFrame();
  // The frame count is now one past a multiple of six, so the five frames stepped below reach the
  // next multiple. From another starting point five frames could miss the flush.
  h().StepFrame();  // just after a flush
  for (int i = 0; i < 10; ++i) manager().PlayTone("ui_in");
  manager().PlayTone("wheel_ding");
  EXPECT_TRUE(audio.effects.empty());
  h().StepFrames(5);
  // Ten requests for ui_in collapse into one, and the different tones keep the order in which they
  // were first asked for.
  EXPECT_EQ(audio.effects, (std::vector<std::string>{"ui_in", "wheel_ding"}));
  // An unknown name is reported at the request itself; no frame is stepped before the log is
  // checked.
  manager().PlayTone("no_such_tone");
  EXPECT_TRUE(h().log().Contains("音效不存在: no_such_tone"));
}

TEST_F(SoundServices, MusicAskedForWhileOffStartsWhenSwitchedOn) {
  LaunchWith(1, 0, 1, 1);
  manager().PlayMusic("Music", false);
  // The name is remembered although nothing plays, and switching the music on uses it to start the
  // track.
  EXPECT_EQ(manager().currentMusicName(), "Music");
  EXPECT_TRUE(audio.music.empty());
  manager().SetMusicStatus(true);
  EXPECT_EQ(audio.music, (std::vector<std::string>{"Music loop 0.500000"}));
  EXPECT_EQ(prefs->GetInt("music", -1), 1);
  manager().SetMusicStatus(false);
  EXPECT_EQ(audio.music.back(), "stop");
  EXPECT_EQ(prefs->GetInt("music", -1), 0);
  EXPECT_EQ(prefs->GetInt("music_enabled", -1), 1) << "the kit's switch is untouched";
}

TEST_F(SoundServices, MusicPausesWithTheAppAndResumesOnlyWhenOn) {
  LaunchWith(1, 1, 1, 1);
  manager().PlayMusic("Music");
  audio.music.clear();
  manager().OnApplicationPause(true);
  manager().OnApplicationPause(false);
  // Pausing mutes the music instead of stopping it, so coming back needs a volume call and no new
  // start.
  EXPECT_EQ(audio.music, (std::vector<std::string>{"volume 0.000000", "volume 0.500000"}));
  audio.music.clear();
  manager().OnApplicationPause(true);
  // Switched off during the pause, the music is stopped, and the return to the app must not bring
  // the volume back.
  manager().SetMusicStatus(false);
  manager().OnApplicationPause(false);
  EXPECT_EQ(audio.music, (std::vector<std::string>{"volume 0.000000", "stop"}));
  // A paused player counts as not playing: RestoreMusic resumes it, a stopped one restarts.
  manager().SetMusicStatus(true);
  manager().PauseMusic();
  audio.music.clear();
  manager().RestoreMusic();
  manager().StopMusic();
  manager().RestoreMusic();
  // The first restore only raises the volume again. The second follows a stop, so it has to play
  // the track anew, which requires the name to survive StopMusic.
  EXPECT_EQ(audio.music, (std::vector<std::string>{"volume 0.500000", "stop", "Music loop 0.500000"}));
}

TEST_F(SoundServices, KitMusicToggleMutesAndUnmutesTheBackgroundMusic) {
  LaunchWith(1, 1, 1, 1);
  kit().ToggleMusic();
  EXPECT_EQ(prefs->GetInt("music_enabled", -1), 0);
  EXPECT_TRUE(BackgroundMusic::Instance()->mute());
  kit().ToggleMusic();
  EXPECT_EQ(prefs->GetInt("music_enabled", -1), 1);
  EXPECT_FALSE(BackgroundMusic::Instance()->mute());
  // The toggle changes the volume alone, with no stop or new start. The kit's background music
  // returns to 1.0, whereas the manager's music plays at 0.5.
  EXPECT_EQ(audio.music, (std::vector<std::string>{"volume 0.000000", "volume 1.000000"}));
  EXPECT_EQ(prefs->GetInt("music", -1), 1) << "the framework's switch is untouched";
}

TEST_F(SoundServices, PooledPlayerReturnsAfterTheClipAndEffectNamesAreKnown) {
  LaunchWith(1, 1, 1, 1);
  for (const std::string& name : EffectNames()) EXPECT_TRUE(kit().nameToSound.count(name)) << name;
  const std::size_t idle = kit().soundPool->idleCount();
  kit().PlaySound("Bomb");
  // The step must outlast the clip and its 0.1 s margin, so a Bomb clip longer than about 1.1 s
  // would need a longer step here.
  h().StepSeconds(1.2);  // the clip's length plus 0.1 s
  EXPECT_EQ(kit().soundPool->idleCount(), idle);
}

// LaunchWith does not set the "vibrate" key, so the first half relies on vibration being on by
// default.
TEST_F(SoundServices, VibrationLevelsReachTheHapticsOnlyWhenVibrationIsOn) {
  LaunchWith(1, 1, 1, 1);
  auto& haptics = *standIns().haptics();
  manager().Vibrate(VibrateLevel::Light);
  manager().Vibrate(VibrateLevel::Medium);
  manager().Vibrate(VibrateLevel::Heavy);
  using platform::sim::HapticCall;
  EXPECT_EQ(haptics.Calls(), (std::vector<HapticCall>{HapticCall::Selection, HapticCall::Default, HapticCall::Vibrate}));
  // Emptied so that the check below sees just the call made after switching off.
  haptics.Clear();
  manager().SetVibrateStatus(false);
  manager().Vibrate(VibrateLevel::Heavy);
  EXPECT_TRUE(haptics.Calls().empty());
  EXPECT_EQ(prefs->GetInt("vibrate", -1), 0);
}

}  // namespace
}  // namespace jollop::framework
