// Audio through SDL2_mixer on the dummy driver, and the silent fallbacks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/headless_host.h"
#include "frontend/sdl/host/sdl_audio.h"

namespace jollop::frontend {
namespace {

// Each case sets the driver before SDL's audio starts and restores the environment after.
class AudioTest : public ::testing::Test {
 protected:
  void UseDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
  engine::CapturedLog log_;
  platform::LogSink* previous_ = &platform::CurrentLogSink();
  void SetUp() override { platform::SetLogSink(&log_); }
  ~AudioTest() override { platform::SetLogSink(previous_); }
};

TEST_F(AudioTest, DummyDriverPlaysEffectsAndLoopsMusic) {
  UseDriver("dummy");
  SdlAudio audio;
  ASSERT_TRUE(audio.available()) << (log_.lines().empty() ? "" : log_.lines().back().text);
  audio.PlayEffect("CubePress", 1.0f);
  audio.PlayEffect("Button", 0.5f);
  audio.PlayEffect("CubePress", 1.0f);  // made once, played twice
  EXPECT_EQ(audio.effectsStarted(), 3);
  audio.PlayMusic("Music", 0.5f, true);
  EXPECT_TRUE(audio.musicPlaying());
  audio.PlayMusic("Music", 0.8f, true);  // the same track keeps playing
  EXPECT_TRUE(audio.musicPlaying());
  audio.StopMusic();
  EXPECT_FALSE(audio.musicPlaying());
  for (const auto& line : log_.lines()) EXPECT_NE(line.level, platform::LogLevel::Warning) << line.text;
}

TEST_F(AudioTest, UnknownNamesAreLoggedOnceAndSkipped) {
  UseDriver("dummy");
  SdlAudio audio;
  ASSERT_TRUE(audio.available());
  audio.PlayEffect("NoSuchSound", 1.0f);
  audio.PlayEffect("NoSuchSound", 1.0f);
  EXPECT_EQ(audio.effectsStarted(), 0);
  EXPECT_EQ(log_.Count("Unknown sound effect \"NoSuchSound\""), 1);
  // An unknown music name falls back to the game's music loop.
  audio.PlayMusic("bgm_home", 0.5f, true);
  EXPECT_TRUE(audio.musicPlaying());
}

TEST_F(AudioTest, NoDeviceOrMutedGoesOnSilently) {
  UseDriver("no-such-driver");
  {
    SdlAudio audio;
    EXPECT_FALSE(audio.available());
    EXPECT_TRUE(log_.Contains("No audio, the game goes on silently"));
    audio.PlayEffect("CubePress", 1.0f);
    audio.PlayMusic("Music", 0.5f, true);
    audio.SetMusicVolume(0.2f);
    audio.StopMusic();
    EXPECT_EQ(audio.effectsStarted(), 0);
  }
  log_.Clear();
  UseDriver("dummy");
  SdlAudio::Options muted;
  muted.mute = true;
  SdlAudio audio(muted);
  EXPECT_FALSE(audio.available());
  audio.PlayEffect("CubePress", 1.0f);
  EXPECT_TRUE(log_.lines().empty());
}

}  // namespace
}  // namespace jollop::frontend
