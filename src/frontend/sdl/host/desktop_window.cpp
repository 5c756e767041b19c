/*
 * Creates the places frames are drawn to, a desktop window or a surface in memory, each paired
 * with an SDL renderer. Both factories fill the object step by step, so on an early return its
 * destructor releases whatever was already made. The destructors drop the renderer before the
 * window or surface it draws on. Failures come back as null or false, with SDL's message in
 * `error` if the caller passed one.
 */
#include "frontend/sdl/host/desktop_window.h"

#include <SDL_image.h>

#include <cstring>
#include <string_view>

#include "platform/log.h"

namespace jollop::frontend {

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string* error) {
  std::unique_ptr<DesktopWindow> w(new DesktopWindow);
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // SDL reads this hint as each texture is created, so it has to be set before textures are made.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (!options.software) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, flags);
    if (!w->renderer_)
      platform::LogWarning(std::string("No accelerated renderer, using the software one: ") + SDL_GetError());
  }
  // Reached without a renderer in two cases, software asked for or acceleration refused, so one
  // path serves both.
  if (!w->renderer_) {
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (w->renderer_ && options.vsync) SDL_RenderSetVSync(w->renderer_, 1);
  }
  if (!w->renderer_) {
    if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(w->renderer_, &info);
  // Both flags are read back from the renderer that was made, not from the options: a request for
  // vsync may not be granted, and RunWindow picks its pacing by the answer.
  w->accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
  w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  platform::LogInfo(std::string("Video: ") + (driver ? driver : "?") + ", renderer: " + info.name +
                    (w->vsync_ ? " with vsync" : " without vsync"));
  if (driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy"))
    platform::LogWarning("No display: the window is not shown anywhere (--screenshot renders to a file)");
  return w;
}

DesktopWindow::~DesktopWindow() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void DesktopWindow::DrawableSize(int& width, int& height) const {
  width = height = 0;
  // If the renderer cannot tell a usable size, the window's own size stands in, which is in window
  // units and can be smaller than the pixel size.
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0)
    SDL_GetWindowSize(window_, &width, &height);
}

int DesktopWindow::RefreshRate() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  // RunWindow takes 0 as no match for the target rate, and so waits by the clock.
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

const char* GlRendererName() {
  if (!SDL_GL_GetCurrentContext()) return nullptr;
  using GetString = const unsigned char* (*)(unsigned int);
  // Looked up at run time, so this code needs no link to an OpenGL library. The check above comes
  // first because GL calls need a current context.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : nullptr;
}

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height, std::string* error) {
  std::unique_ptr<OffscreenTarget> t(new OffscreenTarget);
  // ARGB8888: the format SDL's software blitters and blended fills have fast paths for.
  t->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!t->surface_) {
    if (error) *error = std::string("cannot make an offscreen surface: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  t->renderer_ = SDL_CreateSoftwareRenderer(t->surface_);
  if (!t->renderer_) {
    if (error) *error = std::string("cannot make a software renderer: ") + SDL_GetError();
    return nullptr;
  }
  return t;
}

OffscreenTarget::~OffscreenTarget() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

SDL_Color OffscreenTarget::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
  // Rows are stepped by pitch, in bytes, since a row may be padded past 4 bytes a pixel. With a
  // pitch of 2160, pixel (2, 1) starts at byte 2168.
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
  Uint32 value = 0;
  // Copying the bytes reads the pixel without breaking aliasing or alignment rules.
  std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof value);
  SDL_Color c{};
  SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

bool OffscreenTarget::SavePng(const std::string& path, std::string* error) const {
  if (IMG_SavePNG(surface_, path.c_str()) != 0) {
    if (error) *error = "cannot write " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace jollop::frontend
