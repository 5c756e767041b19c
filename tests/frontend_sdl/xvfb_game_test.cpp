// The board in a real X11 window under Xvfb: clicks (through SDL's event queue) clear a
// group, and the game's sounds reach SDL's audio on the dummy driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "board/game_scene_setup.h"
#include "board/memory_preferences.h"
#include "board/tile_entity.h"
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

TEST(XvfbGame, ClicksClearAGroupAndSoundsPlay) {
  XvfbServer xvfb;
  if (!xvfb.Start()) GTEST_SKIP() << "Xvfb is not available";
#if defined(__SANITIZE_ADDRESS__)
  // The X11 and D-Bus client libraries keep allocations from their first connection until
  // the process ends; they are not ours, so leak checking skips what this test allocates.
  __lsan_disable();
#endif
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  board::MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    std::string error;
    WindowOptions options;
    options.width = 540;
    options.height = 960;
    auto window = DesktopWindow::Open(options, &error);
    ASSERT_TRUE(window) << error;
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
    board::RegisterGameScene(host);
    host.LoadScene("GameScene");

    int clickedAt = -1, frame = 0, scoreSeen = 0;
    const long frames = RunWindow(host, *window, [&] {
      ++frame;
      board::GameScene* scene = board::GameScene::Instance();
      if (clickedAt < 0 && scene && scene->loaded() && scene->model().gameStarted && !scene->IsPopupOpen()) {
        const board::GameModel& m = scene->model();
        for (int i = 0; i + 1 < m.CellCount(); ++i) {
          if (i % m.Width() + 1 == m.Width() || m.tileEntities[i]->kind() != m.tileEntities[i + 1]->kind()) continue;
          const engine::Vec2 s = scene->CellScreenPoint(i);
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
          clickedAt = frame;
          break;
        }
      }
      if (scene && scene->loaded()) scoreSeen = scene->model().gameState.score;
      if ((clickedAt > 0 && frame > clickedAt + 40) || frame > 60 * 20) host.quitRequested = true;
    });
    EXPECT_GT(frames, 100);
    EXPECT_GT(clickedAt, 0) << "play never started";
    EXPECT_GT(scoreSeen, 0) << "the click did not clear a group";
    EXPECT_GT(audio.effectsStarted(), 0) << "no sound reached the mixer";
    EXPECT_GT(renderer.lastFrame().sprites, 49);
    host.renderer = nullptr;
    host.audio = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  board::SelectedGameSetup() = board::GameSceneSetup{};
  platform::SetCurrent({});
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

}  // namespace
}  // namespace jollop::frontend
