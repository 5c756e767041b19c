// The board in a real X11 window under Xvfb: clicks (through SDL's event queue) clear a
// group, and the game's sounds reach SDL's audio on the dummy driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL_image.h>

#include "game/game_options.h"
#include "game/game_setup.h"
#include "board/scene/game_scene_setup.h"
#include "progress/popups/board_scene_parts.h"
#include "data/fake_host_activity.h"
#include "data/utility.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "pixels.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/stand_ins/sim_ad_network.h"
#include "services/plugin_manager.h"
#include "services/stand_ins/advert_view.h"
#include "services/stand_ins/stand_in_sdks.h"
#include "board/bots/memory_preferences.h"
#include "board/rules/tile_entity.h"
#include "engine/headless_host.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/frame_loop.h"
#include "frontend/sdl/host/sdl_audio.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace jollop::frontend {
namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t end = all.find(':', start);
    const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// An Xvfb server on a display of its own for the life of the object.
class XvfbServer {
 public:
  bool Start() {
    const std::string exe = FindOnPath("Xvfb");
    if (exe.empty()) return false;
    for (int display = 90 + static_cast<int>(::getpid() % 50); display < 200; ++display) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
      if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock")) continue;
      name_ = ":" + std::to_string(display);
      const char* argv[] = {exe.c_str(), name_.c_str(), "-screen", "0", "600x1000x24", "-nolisten", "tcp", nullptr};
      if (::posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
      for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return std::filesystem::exists(socket);
    }
    return false;
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Every test here runs in a window of its own on an Xvfb display of its own: the server,
// the X11 video and dummy audio drivers and SDL's video are set up before the test and
// taken down after it, whatever it did; OpenWindow makes its 540 x 960 window.
class XvfbGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.Start()) GTEST_SKIP() << "Xvfb is not available";
#if defined(__SANITIZE_ADDRESS__)
    // The X11 and D-Bus client libraries keep allocations from their first connection until
    // the process ends; they are not ours, so leak checking skips what the test allocates.
    __lsan_disable();
    leakCheckOff_ = true;
#endif
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    videoUp_ = true;
  }

  void TearDown() override {
    window.reset();
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    board::SelectedGameSetup() = board::GameSceneSetup{};
    platform::SetCurrent({});
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
#if defined(__SANITIZE_ADDRESS__)
    if (leakCheckOff_) __lsan_enable();
#endif
  }

  // The test's window (540 x 960), kept in `window`; false, with the reason reported, when
  // it cannot be made.
  bool OpenWindow(bool vsync = true) {
    std::string error;
    WindowOptions options;
    options.width = 540;
    options.height = 960;
    options.vsync = vsync;
    window = DesktopWindow::Open(options, &error);
    if (!window) ADD_FAILURE() << error;
    return window != nullptr;
  }

  // True once the test has run for three minutes: its window loop ends then, whatever it
  // waited for. Only a hang gets there; a slow machine takes longer but still arrives.
  bool HangDeadlinePassed() const { return std::chrono::steady_clock::now() - started_ > std::chrono::minutes(3); }

  // A left click at a screen point of `host` (pixels, origin lower-left), through SDL's
  // event queue as the window's own clicks come.
  void Click(const engine::Host& host, engine::Vec2 s) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window->window(), &ww, &wh);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = static_cast<int>(s.x * ww / host.screenWidth());
    e.button.y = static_cast<int>((host.screenHeight() - s.y) * wh / host.screenHeight());
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }

  // The last frame shown in the window, read back from its renderer (the caller frees it).
  SDL_Surface* WindowPicture() const {
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_RenderReadPixels(window->renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch);
    return shot;
  }

  // The whole game as the desktop starts it, its stores in `dir` and drawn in the test's
  // window (open it first), from its first scene on.
  struct WholeGame {
    WholeGame(DesktopWindow& window, const std::string& dir, platform::HostActivity& activity)
        : prefs(dir + "/prefs.db"), files(dir + "/data"), renderer(window.renderer()), headless(Size(window)),
          host(headless.host()) {
      platform::Services services;
      services.prefs = &prefs;
      services.files = &files;
      services.host = &activity;
      platform::SetCurrent(services);
      host.renderer = &renderer;
      app::GameOptions game;
      game.resourceDir = JOLLOP_RESOURCE_DIR;
      app::SetUpGame(host, game);
    }
    ~WholeGame() { host.renderer = nullptr; }
    static engine::HostOptions Size(DesktopWindow& window) {
      int w = 0, h = 0;
      window.DrawableSize(w, h);
      return {w, h, JOLLOP_RESOURCE_DIR};
    }
    platform::desktop::SqlitePreferences prefs;
    platform::desktop::LocalFileStore files;
    SdlRenderer renderer;
    engine::HeadlessHost headless;
    engine::Host& host;
  };

  std::unique_ptr<DesktopWindow> window;

 private:
  XvfbServer xvfb_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool videoUp_ = false;
  [[maybe_unused]] bool leakCheckOff_ = false;
};

TEST_F(XvfbGame, ClicksClearAGroupAndSoundsPlay) {
  board::MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  {
    ASSERT_TRUE(OpenWindow());
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    SdlRenderer renderer(window->renderer());
    SdlAudio audio;
    EXPECT_TRUE(audio.available());
    engine::HeadlessHost headless({w, h, JOLLOP_RESOURCE_DIR});
    engine::Host& host = headless.host();
    host.renderer = &renderer;
    host.audio = &audio;
    board::SelectedGameSetup() = board::GameSceneSetup{};
    board::SelectedGameSetup().level = 1;
    board::SelectedGameSetup().seed = 21;
    board::RegisterGameScene(host, progress::BoardPopupParts());
    host.LoadScene("GameScene");

    int clickedAt = -1, frame = 0, scoreSeen = 0;
    const long frames = RunWindow(host, *window, [&] {
      ++frame;
      board::GameScene* scene = board::GameScene::Instance();
      if (clickedAt < 0 && scene && scene->loaded() && scene->model().gameStarted && !scene->IsPopupOpen()) {
        const board::GameModel& m = scene->model();
        for (int i = 0; i + 1 < m.CellCount(); ++i) {
          if (i % m.Width() + 1 == m.Width() || m.tileEntities[i]->kind() != m.tileEntities[i + 1]->kind()) continue;
          Click(host, scene->CellScreenPoint(i));
          clickedAt = frame;
          break;
        }
      }
      if (scene && scene->loaded()) scoreSeen = scene->model().gameState.score;
      // Runs until the click has shown its effect (a score and a sound) and a few frames
      // more; the frame cap only ends a game that never gets there.
      const bool effectSeen = clickedAt > 0 && scoreSeen > 0 && audio.effectsStarted() > 0;
      if ((effectSeen && frame > clickedAt + 10) || HangDeadlinePassed()) host.quitRequested = true;
    });
    EXPECT_GT(frames, clickedAt) << "the window stopped before the click";
    EXPECT_GT(clickedAt, 0) << "play never started";
    EXPECT_GT(scoreSeen, 0) << "the click did not clear a group";
    EXPECT_GT(audio.effectsStarted(), 0) << "no sound reached the mixer";
    EXPECT_GT(renderer.lastFrame().sprites, 49);
    host.renderer = nullptr;
    host.audio = nullptr;
  }
}

// The real game in a window: a rewarded video plays as a full-screen advert over the home
// screen, counting down; the close button, clicked through SDL's event queue, ends it early
// and pays nothing. The window's picture is kept as advert_window.png in the build folder.
TEST_F(XvfbGame, RewardedVideoIsAFullScreenAdvertWithCountdownAndClose) {
  const std::string dir = testing::TempDir("advert-window");
  data::Utility::SetDataKey(data::Utility::LoadDataKey());
  jollop::testing::FakeHostActivity activity;
  {
    ASSERT_TRUE(OpenWindow());
    WholeGame game(*window, dir, activity);
    engine::Host& host = game.host;

    int frame = 0, startedAt = -1, closedAt = -1, rewards = 0;
    double advertSince = -1;
    std::string countdownAtCapture;
    bool captured = false;
    RunWindow(host, *window, [&] {
      ++frame;
      services::StandInSdks* standIns = services::StandInSdks::Instance();
      if (startedAt < 0 && standIns && services::PluginManager::Instance().IsRewardedAdsReady()) {
        services::PluginManager::Instance().ShowRewardAds([&rewards] { ++rewards; });
        startedAt = frame;
      }
      engine::Node* advert = host.Find(services::AdvertView::kAdvertName);
      // The picture is read once the advert has been on screen for a second of game time and
      // a few frames (faded in, counting down), whatever the machine's frame rate; a fixed
      // number of frames instead lets a slow machine run the 16 s video out first.
      if (advert && advert->activeSelf() && advertSince < 0) advertSince = host.time().unscaledTime();
      const bool advertSettled = advertSince >= 0 && host.time().unscaledTime() - advertSince > 1.0 &&
                                 frame > startedAt + 5;
      if (!captured && startedAt > 0 && advertSettled && advert && advert->activeSelf()) {
        SDL_Surface* shot = WindowPicture();
        IMG_SavePNG(shot, (std::string(JOLLOP_BINARY_DIR) + "/advert_window.png").c_str());
        const testing::Rgb corner = testing::MeanAround(shot, shot->w / 20, shot->h / 2, 3);
        EXPECT_LT(corner.r + corner.g + corner.b, 90) << "the advert's dark backdrop covers the screen";
        EXPECT_GT(testing::DistinctColours(shot), 8) << "the advert shows its card, blocks and texts";
        SDL_FreeSurface(shot);
        countdownAtCapture = advert->Find("Countdown")->GetComponent<engine::Text>()->text;
        captured = true;
        Click(host, engine::HeadlessHost::ScreenCenter(*advert->Find("Close")));
        closedAt = frame;
      }
      if ((closedAt > 0 && frame > closedAt + 30) || HangDeadlinePassed()) host.quitRequested = true;
    });
    EXPECT_TRUE(captured) << "no advert appeared";
    EXPECT_EQ(countdownAtCapture.rfind("Reward in ", 0), 0u) << countdownAtCapture;
    ASSERT_NE(services::StandInSdks::Instance(), nullptr);
    EXPECT_FALSE(services::StandInSdks::Instance()->ads()->IsShowing()) << "the close button ended the video";
    EXPECT_EQ(rewards, 0) << "closed early: no reward";
  }
}

// The game played in a real X11 window, clicks through SDL's event queue: the home screen's
// play button fades to the level map, level 1 opens its start popup, and its play button
// opens the board. The window's picture of the map is kept as map_window.png in the build
// folder.
TEST_F(XvfbGame, HomeToMapToTheBoardByClicksInTheWindow) {
  const std::string dir = testing::TempDir("screens-window");
  data::Utility::SetDataKey(data::Utility::LoadDataKey());
  jollop::testing::FakeHostActivity activity;
  std::vector<std::string> scenes;
  {
    ASSERT_TRUE(OpenWindow());
    WholeGame game(*window, dir, activity);
    engine::Host& host = game.host;
    auto press = [&](const char* path) {
      engine::Node* n = host.Find(path);
      if (!n) return false;
      Click(host, engine::HeadlessHost::ScreenCenter(*n));
      return true;
    };
    int frame = 0, sceneSince = 0, step = 0;
    RunWindow(host, *window, [&] {
      ++frame;
      const std::string now = host.activeScene().name();
      if (scenes.empty() || scenes.back() != now) {
        scenes.push_back(now);
        sceneSince = frame;
      }
      const int settled = frame - sceneSince;  // frames since the scene changed
      if (step == 0 && now == "HomeScene" && settled > 90 && press("HomeCanvas/PlayButton")) step = 1;
      if (step == 1 && now == "LevelScene" && settled > 90) {
        SDL_Surface* shot = WindowPicture();
        IMG_SavePNG(shot, (std::string(JOLLOP_BINARY_DIR) + "/map_window.png").c_str());
        EXPECT_GT(testing::DistinctColours(shot), 100);
        SDL_FreeSurface(shot);
        if (press("LevelCanvas/Map/Content/Level1/LevelButton/Button")) step = 2;
      }
      if (step == 2 && host.Find("LevelCanvas/StartGamePopup") && frame - sceneSince > 150 &&
          press("LevelCanvas/StartGamePopup/Panel/PlayButton"))
        step = 3;
      if ((step == 3 && now == "GameScene" && settled > 30) || HangDeadlinePassed()) host.quitRequested = true;
    });
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"Untitled", "StartScene", "HomeScene", "LevelScene", "GameScene"}));
}

// The accelerated renderer (OpenGL under Xvfb, Mesa's) and the software renderer draw the
// same picture of a real board frame, within a small tolerance for filtering and blending
// rounding. Both pictures are kept as renderer_gl.png and renderer_software.png in the
// build folder.
TEST_F(XvfbGame, AcceleratedAndSoftwareRenderersDrawTheSamePicture) {
  board::MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  constexpr int kW = 540, kH = 960;
  std::string skip;
  {
    std::string error;
    ASSERT_TRUE(OpenWindow(/*vsync=*/false));
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    if (!window->accelerated() || w != kW || h != kH) {
      skip = "no accelerated renderer at 540x960 under Xvfb (" + std::string(SDL_GetError()) + ")";
    } else {
      // One frame of level 1 in play, as the board scene builds it.
      engine::HeadlessHost headless({kW, kH, JOLLOP_RESOURCE_DIR});
      engine::Host& host = headless.host();
      board::SelectedGameSetup() = board::GameSceneSetup{};
      board::SelectedGameSetup().level = 1;
      board::SelectedGameSetup().seed = 21;
      board::RegisterGameScene(host);
      host.LoadScene("GameScene");
      for (int i = 0; i < 60 * 20; ++i) {
        board::GameScene* scene = board::GameScene::Instance();
        if (scene && scene->loaded() && scene->model().gameStarted && !scene->IsPopupOpen()) break;
        headless.StepFrame();
      }
      headless.StepFrames(60);
      const engine::DrawList list = host.BuildDrawList();
      ASSERT_GT(list.items.size(), 81u) << "the board is on screen";

      SdlRenderer gl(window->renderer());
      auto target = OffscreenTarget::Create(kW, kH, &error);
      ASSERT_TRUE(target) << error;
      SdlRenderer software(target->renderer());
      // The same list a few times, every picture made at its size on both.
      for (int i = 0; i < 10; ++i) {
        gl.Render(list);
        software.Render(list);
      }
      gl.textures().FinishBackgroundDrawing();
      gl.Render(list);
      software.Render(list);
      // Pictures from a few atlas pages, drawn in runs: a frame is a few draw calls.
      const SdlRenderer::Stats& drawn = gl.lastFrame();
      EXPECT_LT(drawn.pictureDraws + drawn.particleDraws + drawn.textCopies, 20)
          << drawn.pictureDraws << " picture draws for " << drawn.sprites + drawn.images << " pictures";
      SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
      ASSERT_EQ(SDL_RenderReadPixels(window->renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch), 0)
          << SDL_GetError();
      SDL_Surface* soft = SDL_ConvertSurfaceFormat(target->surface(), SDL_PIXELFORMAT_RGBA32, 0);
      const std::string dir = JOLLOP_BINARY_DIR;
      IMG_SavePNG(shot, (dir + "/renderer_gl.png").c_str());
      IMG_SavePNG(soft, (dir + "/renderer_software.png").c_str());
      double total = 0;
      long far = 0;
      for (int y = 0; y < kH; ++y) {
        const auto* a = static_cast<const Uint8*>(shot->pixels) + y * shot->pitch;
        const auto* b = static_cast<const Uint8*>(soft->pixels) + y * soft->pitch;
        for (int x = 0; x < kW * 4; x += 4) {
          int worst = 0;
          for (int c = 0; c < 3; ++c) {
            const int d = std::abs(a[x + c] - b[x + c]);
            total += d;
            worst = std::max(worst, d);
          }
          if (worst > 48) ++far;
        }
      }
      const double mean = total / (3.0 * kW * kH);
      EXPECT_LT(mean, 4.0) << "mean difference per channel (0..255)";
      EXPECT_LT(static_cast<double>(far) / (kW * kH), 0.01) << far << " pixels differ by more than 48";
      EXPECT_GT(testing::DistinctColours(shot), 8) << "the accelerated picture shows the board";
      SDL_FreeSurface(soft);
      SDL_FreeSurface(shot);
    }
  }
  if (!skip.empty()) GTEST_SKIP() << skip;
}

}  // namespace
}  // namespace jollop::frontend
