#pragma once
// SDL events into the engine: the left mouse button (or a finger, which SDL also reports as
// the mouse) is the primary pointer; Escape, the Android-style back key and the mouse's
// back button press back; typed text and Backspace go to the focused input field; a resized
// window resizes the host's screen to the new drawable size.
#include <SDL.h>

#include "engine/core/host.h"

namespace jollop::frontend {

// A window point (from the upper-left, in window units) as a host screen point (pixels of
// the drawable, from the lower-left).
engine::Vec2 WindowToScreen(float x, float y, int windowW, int windowH, int drawW, int drawH);

class EventPump {
 public:
  // `window` and `renderer` give the sizes used to map points; both may be null (offscreen),
  // in which case window points are host pixels.
  EventPump(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}

  // Applies every queued event to the host; false once the window asked to close.
  bool Pump(engine::Host& host);
  // Applies one event; false when it asks to quit.
  bool Handle(const SDL_Event& event, engine::Host& host);

 private:
  engine::Vec2 Map(float x, float y, const engine::Host& host) const;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
};

}  // namespace jollop::frontend
