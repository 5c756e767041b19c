#pragma once
// The two ways the desktop runs the engine's frame loop:
// - in a window, on the real clock, until the window closes or the game asks to quit; frames
//   are paced to the host's target frame rate (by vsync when the display runs at that rate,
//   else by waiting);
// - offscreen for a screenshot, on a fixed 1/60 s clock for a given time, with scripted taps,
//   writing the last frame as a PNG.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/host.h"

namespace jollop::frontend {

class DesktopWindow;
class OffscreenTarget;

// Called before every frame, after the input events (platform bridges: toasts, quit flag).
using FrameHook = std::function<void()>;

// Runs until the window is closed or host.quitRequested; returns the number of frames run.
long RunWindow(engine::Host& host, DesktopWindow& window, const FrameHook& beforeFrame = {});

struct TapPoint {
  int x = 0, y = 0;  // window pixels from the upper-left corner
};

struct ScreenshotPlan {
  std::string path;      // PNG to write
  double seconds = 1;    // game time to run before the picture is taken
  std::vector<TapPoint> taps;
};

// The frame of each tap for a run of `frames` frames: the taps are spread evenly over the
// run, tap i of n at frame round((i + 1) * frames / (n + 1)), each pressed in that frame and
// released in the next. Taps too close together are pushed apart to two frames each.
std::vector<int> TapFrames(int frames, int taps);
// The number of frames a screenshot run takes: seconds at 60 per second, at least one, and
// long enough for every tap to be released before the last frame.
int ScreenshotFrames(double seconds, int taps);

// Runs the host offscreen on `target` (whose size is the host's screen; the host's renderer
// must draw into target.renderer()) and writes the picture; false with a message when it
// cannot be written.
bool RunScreenshot(engine::Host& host, OffscreenTarget& target, const ScreenshotPlan& plan, std::string* error,
                   const FrameHook& beforeFrame = {});

}  // namespace jollop::frontend
