// The windowed frame loop on SDL's dummy video driver: frames run and are presented, a
// resized window resizes the host's screen, and the loop ends on quit or a closed window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/frame_loop.h"
#include "frontend/sdl/host/sdl_renderer.h"

namespace jollop::frontend {
namespace {

class WindowLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    std::string error;
    WindowOptions options;
    options.width = 540;
    options.height = 960;
    window_ = DesktopWindow::Open(options, &error);
    ASSERT_TRUE(window_) << error;
    renderer_ = std::make_unique<SdlRenderer>(window_->renderer());
    headless_ = std::make_unique<engine::HeadlessHost>(engine::HostOptions{100, 100, ""});
    host().renderer = renderer_.get();
    engine::Node& canvas = host().CreateNode("Canvas");
    canvas.AddComponent<engine::Canvas>();
    engine::CreateUINode(canvas, "Panel", {200, 200}).AddComponent<engine::Image>();
  }
  void TearDown() override {
    if (headless_) host().renderer = nullptr;
    renderer_.reset();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    unsetenv("SDL_VIDEODRIVER");
  }
  engine::Host& host() { return headless_->host(); }

  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<engine::HeadlessHost> headless_;
};

TEST_F(WindowLoop, RunsFramesFollowsResizesAndStopsOnQuit) {
  int calls = 0;
  const long frames = RunWindow(host(), *window_, [&] {
    ++calls;
    if (calls == 3) SDL_SetWindowSize(window_->window(), 600, 800);
    if (calls == 8) host().quitRequested = true;
  });
  EXPECT_EQ(frames, 8);
  // The host's screen is the drawable: first the window's size, then the new size.
  EXPECT_EQ(host().screenWidth(), 600);
  EXPECT_EQ(host().screenHeight(), 800);
  EXPECT_EQ(renderer_->lastFrame().images, 1);
}

TEST_F(WindowLoop, ClosingTheWindowEndsTheLoop) {
  int calls = 0;
  const long frames = RunWindow(host(), *window_, [&] {
    if (++calls == 4) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  // The close is read with the next frame's events; that frame does not run.
  EXPECT_EQ(frames, 4);
}

}  // namespace
}  // namespace jollop::frontend
