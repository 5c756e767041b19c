// Draws the web app's icons from the game's own art (run under node at build time): the
// game's background with a heart block in the middle, written as raw RGBA files that
// make_icons.mjs turns into PNGs.
//   node --no-experimental-fetch jollop-icons.js OUT_DIR SIZE...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/art/catalogue.h"
#include "frontend/art/image.h"

namespace art = jollop::frontend::art;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: jollop-icons OUT_DIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 2048) return 2;
    std::optional<art::Image> icon = art::Draw("UI/Background", size, size);
    std::optional<art::Image> block = art::Draw("Game/Block1", size * 3 / 4, size * 3 / 4);
    if (!icon || !block) return 1;
    // Opaque everywhere: an installed icon has no see-through corners of its own.
    for (std::size_t p = 3; p < icon->pixels.size(); p += 4) icon->pixels[p] = 255;
    art::Blit(*icon, *block, (size - block->width) / 2, (size - block->height) / 2);
    const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".rgba";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(icon->pixels.data(), 1, icon->pixels.size(), f) != icon->pixels.size()) return 1;
    std::fclose(f);
  }
  return 0;
}
