#pragma once
// Small helpers for tests that look at rendered pixels.
#include <SDL.h>

#include <string>

namespace jollop::frontend::testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The mean colour of the (2*radius+1)^2 pixels around (x, y) from the upper-left.
Rgb MeanAround(SDL_Surface* surface, int x, int y, int radius);
// Hue in degrees, 0..360.
float HueOf(Rgb c);
// The number of distinct colours in the surface (coarsely quantised), to tell a picture
// from a blank or single-colour frame.
int DistinctColours(SDL_Surface* surface);
// A fresh empty folder under the system temp folder.
std::string TempDir(const std::string& name);

}  // namespace jollop::frontend::testing
