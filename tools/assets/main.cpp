// jollop-assets [--size N] OUTPUT_DIR
//
// Writes OUTPUT_DIR/images/<name>.png for every catalogue image (N pixels tall, default
// 128), OUTPUT_DIR/sounds/<name>.wav for every synthesised sound, and
// OUTPUT_DIR/contact_sheet.png with all images on one labelled page.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/sdl/art/catalogue.h"
#include "frontend/sdl/audio_synth/catalogue.h"
#include "frontend/sdl/audio_synth/wav.h"

namespace art = jollop::frontend::art;
namespace synth = jollop::frontend::synth;
namespace fs = std::filesystem;

namespace {

// A surface that views the image's pixels (the image must outlive it).
SDL_Surface* SurfaceOf(art::Image& img) {
  return SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height, 32, img.width * 4,
                                            SDL_PIXELFORMAT_RGBA32);
}

bool SavePng(art::Image& img, const fs::path& path) {
  SDL_Surface* s = SurfaceOf(img);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, path.string().c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

TTF_Font* OpenFont(int size) {
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    if (TTF_Font* f = TTF_OpenFont(path, size)) return f;
  }
  return nullptr;
}

bool WriteContactSheet(const std::vector<std::pair<std::string, art::Image>>& images, const fs::path& path) {
  constexpr int kCell = 150;     // cell height; wide images get more width
  constexpr int kLabel = 18;
  constexpr int kPad = 10;
  constexpr int kPageWidth = 1600;
  // Lay the cells out in rows; a row is as tall as its tallest image.
  struct Place { int x, y, w, h; };
  std::vector<Place> places;
  int x = kPad;
  int y = kPad;
  int row_h = kCell;
  std::size_t row_start = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const art::Image& img = images[i].second;
    const int w = std::max(kCell, std::min(img.width, kPageWidth - 2 * kPad) + 10);
    if (x + w > kPageWidth - kPad) {
      for (std::size_t j = row_start; j < i; ++j) places[j].h = row_h;
      x = kPad;
      y += row_h + kLabel + kPad;
      row_h = kCell;
      row_start = i;
    }
    places.push_back({x, y, w, 0});
    row_h = std::max(row_h, img.height + 10);
    x += w + kPad;
  }
  for (std::size_t j = row_start; j < images.size(); ++j) places[j].h = row_h;
  const int page_height = y + row_h + kLabel + kPad;

  SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, page_height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!page) return false;
  SDL_FillRect(page, nullptr, SDL_MapRGBA(page->format, 0x2B, 0x24, 0x4D, 0xFF));
  TTF_Font* font = OpenFont(12);
  for (std::size_t i = 0; i < images.size(); ++i) {
    art::Image img = images[i].second;
    const Place& p = places[i];
    const int cell_h = p.h;
    SDL_Rect back{p.x, p.y, p.w, cell_h};
    SDL_FillRect(page, &back, SDL_MapRGBA(page->format, 0x3A, 0x33, 0x66, 0xFF));
    SDL_Surface* s = SurfaceOf(img);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_Rect dst{p.x + (p.w - img.width) / 2, p.y + (cell_h - img.height) / 2, img.width, img.height};
    SDL_BlitSurface(s, nullptr, page, &dst);
    SDL_FreeSurface(s);
    if (font) {
      SDL_Surface* text = TTF_RenderUTF8_Blended(font, images[i].first.c_str(), SDL_Color{230, 226, 255, 255});
      if (text) {
        SDL_Rect at{p.x + 2, p.y + cell_h + 2, text->w, text->h};
        SDL_BlitSurface(text, nullptr, page, &at);
        SDL_FreeSurface(text);
      }
    }
  }
  if (font) TTF_CloseFont(font);
  const bool ok = IMG_SavePNG(page, path.string().c_str()) == 0;
  SDL_FreeSurface(page);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 128;
  fs::path out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else if (out.empty()) {
      out = arg;
    } else {
      fmt::print(stderr, "usage: jollop-assets [--size N] OUTPUT_DIR\n");
      return 2;
    }
  }
  if (out.empty() || size < 8 || size > 4096) {
    fmt::print(stderr, "usage: jollop-assets [--size N] OUTPUT_DIR   (8 <= N <= 4096)\n");
    return 2;
  }
  if (TTF_Init() != 0) fmt::print(stderr, "jollop-assets: no fonts, contact sheet without labels\n");

  int failures = 0;
  std::vector<std::pair<std::string, art::Image>> sheet;
  for (const art::ImageInfo& info : art::Catalogue()) {
    std::optional<art::Image> img = art::Draw(info.name, size);
    const fs::path file = out / "images" / (info.name + ".png");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (!img || !SavePng(*img, file)) {
      fmt::print(stderr, "jollop-assets: could not write {}\n", file.string());
      ++failures;
      continue;
    }
    // Full-screen images go on the sheet at cell height so the page stays readable.
    if (info.aspect < 0.9F && size > 150) {
      sheet.emplace_back(info.name, *art::Draw(info.name, 150));
    } else {
      sheet.emplace_back(info.name, std::move(*img));
    }
  }
  const fs::path sheet_path = out / "contact_sheet.png";
  if (!WriteContactSheet(sheet, sheet_path)) {
    fmt::print(stderr, "jollop-assets: could not write {}\n", sheet_path.string());
    ++failures;
  }

  std::error_code ec;
  fs::create_directories(out / "sounds", ec);
  for (const std::string& name : synth::SoundNames()) {
    const fs::path file = out / "sounds" / (name + ".wav");
    std::optional<synth::Sound> sound = synth::Synthesize(name);
    if (!sound || !synth::WriteWav(*sound, file.string())) {
      fmt::print(stderr, "jollop-assets: could not write {}\n", file.string());
      ++failures;
    }
  }
  TTF_Quit();
  fmt::print("jollop-assets: {} images, {} sounds, contact sheet {}\n", art::Catalogue().size(),
             synth::SoundNames().size(), sheet_path.string());
  return failures == 0 ? 0 : 1;
}
