/*
 * Turns queued SDL events into calls on the host: pointer and back input, typed text, screen size.
 * Pump drains the queue through Handle, and pointer events go through Map, which scales window
 * units to drawable pixels and flips y. The frame loops call Pump before each frame, so a frame
 * sees the input that came before it.
 */
#include "frontend/sdl/host/event_pump.h"

#include "engine/ui.h"

namespace jollop::frontend {

engine::Vec2 WindowToScreen(float x, float y, int windowW, int windowH, int drawW, int drawH) {
  const float sx = windowW > 0 ? static_cast<float>(drawW) / static_cast<float>(windowW) : 1.0f;
  const float sy = windowH > 0 ? static_cast<float>(drawH) / static_cast<float>(windowH) : 1.0f;
  // With a 540x960 window and a 1080x1920 drawable, (100, 200) becomes (200, 1520).
  return {x * sx, static_cast<float>(drawH) - y * sy};
}

engine::Vec2 EventPump::Map(float x, float y, const engine::Host& host) const {
  // Without a window both sizes are the host's, so the scale is 1 and just the flip remains.
  int ww = host.screenWidth(), wh = host.screenHeight();
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  return WindowToScreen(x, y, ww, wh, host.screenWidth(), host.screenHeight());
}

bool EventPump::Handle(const SDL_Event& e, engine::Host& host) {
  engine::Input& input = host.input();
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && renderer_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        if (w > 0 && h > 0) host.SetScreenSize(w, h);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) input.PressPointer(Map(static_cast<float>(e.button.x), static_cast<float>(e.button.y), host));
      else if (e.button.button == SDL_BUTTON_X1) input.PressBack();
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) input.ReleasePointer(Map(static_cast<float>(e.button.x), static_cast<float>(e.button.y), host));
      break;
    case SDL_MOUSEMOTION:
      input.MovePointer(Map(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), host));
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
        // A held key repeats its down event; one hold counts as one press.
        if (!e.key.repeat) input.PressBack();
      } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
        if (host.events().focused()) host.events().TypeText("\b");
      } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
        if (engine::InputField* field = host.events().focused()) field->EndEdit();
      }
      break;
    case SDL_TEXTINPUT:
      host.events().TypeText(e.text.text);
      break;
    default:
      break;
  }
  return true;
}

bool EventPump::Pump(engine::Host& host) {
  // Handle stands left of && in the loop so that events queued behind a quit are still applied,
  // while a single false sticks.
  bool running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) running = Handle(e, host) && running;
  return running;
}

}  // namespace jollop::frontend
