#pragma once
// Where frames go: a resizable portrait window with a hardware-accelerated, vsynced renderer
// (falling back to SDL's software renderer), or an offscreen RGBA surface drawn by the
// software renderer, which needs no display at all.
#include <SDL.h>

#include <memory>
#include <string>

namespace jollop::frontend {

struct WindowOptions {
  int width = 540;   // window units
  int height = 960;
  std::string title = "Jollop";
  bool vsync = true;
  bool software = false;  // skip the accelerated renderer
};

class DesktopWindow {
 public:
  // Needs SDL's video subsystem; null (and a message in `error`) when no window can be made.
  static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  bool vsync() const { return vsync_; }
  bool accelerated() const { return accelerated_; }
  // The renderer's output size in pixels (larger than the window's size on high-DPI screens).
  void DrawableSize(int& width, int& height) const;
  // The display's refresh rate, 0 when unknown.
  int RefreshRate() const;

 private:
  DesktopWindow() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool accelerated_ = false;
};

// The OpenGL implementation behind the current context ("llvmpipe (LLVM 15.0.6, 256 bits)"),
// null when no GL context is current.
const char* GlRendererName();

class OffscreenTarget {
 public:
  // A width x height RGBA surface with a software renderer on it; null on failure.
  static std::unique_ptr<OffscreenTarget> Create(int width, int height, std::string* error);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  // The pixel at (x, y) from the upper-left as R, G, B, A.
  SDL_Color Pixel(int x, int y) const;
  // Writes the surface as a PNG file; false (with a message) when it cannot.
  bool SavePng(const std::string& path, std::string* error) const;

 private:
  OffscreenTarget() = default;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace jollop::frontend
