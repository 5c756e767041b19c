/*
 * Drives the host frame by frame, either on the real clock in a window or in fixed steps on an
 * offscreen target. Both loops keep one order: events, then Frame, then present. A screenshot run
 * settles its frame count and tap frames before it starts, so its timing does not depend on the
 * machine's speed.
 */
#include "frontend/sdl/host/frame_loop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/event_pump.h"

namespace jollop::frontend {
namespace {

constexpr double kFixedStep = 1.0 / 60.0;
constexpr double kLongestStep = 0.25;  // a stall (window drag, debugger) is not replayed

double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

long RunWindow(engine::Host& host, DesktopWindow& window) {
  EventPump pump(window.window(), window.renderer());
  int w = 0, h = 0;
  window.DrawableSize(w, h);
  if (w > 0 && h > 0 && (w != host.screenWidth() || h != host.screenHeight())) host.SetScreenSize(w, h);
  long frames = 0;
  double last = Now();
  bool sleepOff = false;
  while (true) {
    const double frameStart = Now();
    if (!pump.Pump(host)) break;
    if (host.screenNeverSleep) SDL_DisableScreenSaver();
    // The first frame has no earlier one to measure from and takes 1/60 s. Later ones are capped,
    // so a 3 s stall advances the game by 0.25 s.
    const double dt = frames == 0 ? kFixedStep : std::clamp(frameStart - last, 0.0, kLongestStep);
    last = frameStart;
    host.Frame(dt);
    SDL_RenderPresent(window.renderer());
    ++frames;
    if (host.quitRequested) break;
    // Vsync paces the loop when the display runs at the target rate; otherwise wait out the
    // rest of the frame (sleeping most of it, then yielding for the last millisecond).
    const int fps = std::max(1, host.time().targetFrameRate());
    const int refresh = window.RefreshRate();
    // A 59 Hz display passes for a 60 fps target; a 144 Hz one does not, and the loop waits
    // instead. Asked anew each frame, as the window can move to another display and the target can
    // change.
    sleepOff = window.vsync() && refresh > 0 && std::abs(refresh - fps) <= 2;
    if (!sleepOff) {
      // Counted from the start of the frame, so time spent on events and drawing shortens the
      // wait.
      const double due = frameStart + 1.0 / fps;
      for (double now = Now(); now < due; now = Now()) {
        const double left = due - now;
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
        else SDL_Delay(0);
      }
    }
  }
  return frames;
}

std::vector<int> TapFrames(int frames, int taps) {
  std::vector<int> at;
  int previous = -2;
  for (int i = 0; i < taps; ++i) {
    int f = static_cast<int>(std::lround(static_cast<double>(i + 1) * frames / (taps + 1)));
    // Two frames apart leaves room for each release before the next press. With 5 frames and 2
    // taps, rounding gives 2 and 3, and the second moves to 4. Starting `previous` at -2 lets the
    // first tap fall on frame 0.
    f = std::max(f, previous + 2);
    at.push_back(f);
    previous = f;
  }
  return at;
}

int ScreenshotFrames(double seconds, int taps) {
  const int asked = std::max(1, static_cast<int>(std::lround(std::max(0.0, seconds) / kFixedStep)));
  return std::max(asked, 2 * taps + 1);
}

bool RunScreenshot(engine::Host& host, OffscreenTarget& target, const ScreenshotPlan& plan, std::string* error) {
  if (host.screenWidth() != target.width() || host.screenHeight() != target.height())
    host.SetScreenSize(target.width(), target.height());
  const int n = static_cast<int>(plan.taps.size());
  int frames = ScreenshotFrames(plan.seconds, n);
  const std::vector<int> at = TapFrames(frames, n);
  // Pushing taps apart can move the last one late: at frame 4 it is released in frame 5, so the
  // run needs 6 frames.
  if (!at.empty()) frames = std::max(frames, at.back() + 2);
  EventPump pump(nullptr, nullptr);
  std::size_t next = 0;
  int releaseAt = -1;
  engine::Vec2 releasePoint{};
  for (int f = 0; f < frames; ++f) {
    pump.Pump(host);  // a stray quit event does not cut a screenshot short
    // Released at the stored point of the press, and before the tap block below can overwrite it.
    if (f == releaseAt) host.input().ReleasePointer(releasePoint);
    if (next < at.size() && at[next] == f) {
      const TapPoint& t = plan.taps[next];
      releasePoint = WindowToScreen(static_cast<float>(t.x), static_cast<float>(t.y), target.width(), target.height(),
                                    host.screenWidth(), host.screenHeight());
      host.input().PressPointer(releasePoint);
      releaseAt = f + 1;
      ++next;
    }
    host.Frame(kFixedStep);
    SDL_RenderPresent(target.renderer());
  }
  return target.SavePng(plan.path, error);
}

}  // namespace jollop::frontend
