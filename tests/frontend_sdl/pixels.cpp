/*
 * Measures pictures for the render tests and makes their scratch folders. A test averages a small
 * square with MeanAround and passes the result to HueOf, so it can compare a range of degrees
 * instead of an exact colour. The functions that read a picture work on an RGBA copy and free it,
 * so the caller still owns its surface.
 */
#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include <unistd.h>

namespace jollop::frontend::testing {

Rgb MeanAround(SDL_Surface* s, int x, int y, int radius) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  long r = 0, g = 0, b = 0, n = 0;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= rgba->w || py >= rgba->h) continue;
      // Rows are pitch bytes apart, which can be more than four times the width.
      const auto* p = static_cast<const Uint8*>(rgba->pixels) + py * rgba->pitch + px * 4;
      r += p[0];
      g += p[1];
      b += p[2];
      ++n;
    }
  }
  SDL_FreeSurface(rgba);
  if (n == 0) return {};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// Grey has no hue and gives 0, the same as pure red.
float HueOf(Rgb c) {
  const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float d = mx - mn;
  if (d <= 0) return 0;
  float h = mx == r ? std::fmod((g - b) / d, 6.0f) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  // Reds leaning to blue come out negative: 255, 0, 128 gives about -30, which becomes 330.
  return h < 0 ? h + 360 : h;
}

int DistinctColours(SDL_Surface* s) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  std::set<int> colours;
  for (int y = 0; y < rgba->h; y += 2) {
    for (int x = 0; x < rgba->w; x += 2) {
      const auto* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
      // Four bits a channel merge close shades: 200 and 207 both become 12.
      colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
    }
  }
  SDL_FreeSurface(rgba);
  return static_cast<int>(colours.size());
}

std::string TempDir(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("jollop_frontend_sdl_" + name + "_" + std::to_string(::getpid()));
  // A second call with the same name in one process empties the first folder.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

}  // namespace jollop::frontend::testing
