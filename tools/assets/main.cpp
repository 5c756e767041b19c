// jollop-assets [--size N] OUTPUT_DIR
//
// Writes OUTPUT_DIR/images/<name>.png for every catalogue image (N pixels tall, default
// 128), OUTPUT_DIR/sounds/<name>.wav for every synthesised sound, and
// OUTPUT_DIR/contact_sheet.png with all images on one labelled page, and
// OUTPUT_DIR/board_preview.png, a level screen mocked up from the images.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "frontend/art/catalogue.h"
#include "frontend/audio_synth/catalogue.h"
#include "frontend/audio_synth/wav.h"

namespace art = jollop::frontend::art;
namespace synth = jollop::frontend::synth;
namespace fs = std::filesystem;

namespace {

// A surface that views the image's pixels (the image must outlive it).
SDL_Surface* SurfaceOf(art::Image& img) {
  // No pixels are copied: the row length is width times 4 bytes, and freeing the surface leaves
  // the image's memory alone.
  return SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height, 32, img.width * 4,
                                            SDL_PIXELFORMAT_RGBA32);
}

// The image is taken by non-const reference because SDL wants a writable pixel pointer. Nothing is
// created on the way to the file, so the parent folder must already exist.
bool SavePng(art::Image& img, const fs::path& path) {
  SDL_Surface* s = SurfaceOf(img);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, path.string().c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Returns the first font that opens, or null when none does, in which case the sheet is drawn
// without labels. The caller closes the font.
TTF_Font* OpenFont(int size) {
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    if (TTF_Font* f = TTF_OpenFont(path, size)) return f;
  }
  return nullptr;
}

// Works in two passes, because the page surface can only be made once its height is known: the
// first pass places the cells, the second paints them. Places and images share the same index.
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
    // A cell is at least 150 wide. An image 128 wide gets 150, and one 400 wide gets 410, which
    // leaves 5 pixels on each side.
    const int w = std::max(kCell, std::min(img.width, kPageWidth - 2 * kPad) + 10);
    // A cell that would pass the right margin starts a new row. At the smallest width nine cells
    // fit: the ninth ends at 1440, and a tenth would end at 1600, beyond the limit of 1590.
    if (x + w > kPageWidth - kPad) {
      // Only now is the tallest image of the finished row known, so its cells get their height
      // here, before row_h is reset.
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
  // The last row never reaches the wrap above, so its heights are filled in here. Without this its
  // cells would stay at height 0.
  for (std::size_t j = row_start; j < images.size(); ++j) places[j].h = row_h;
  const int page_height = y + row_h + kLabel + kPad;

  SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, page_height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!page) return false;
  SDL_FillRect(page, nullptr, SDL_MapRGBA(page->format, 0x2B, 0x24, 0x4D, 0xFF));
  TTF_Font* font = OpenFont(12);
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The list is const and SurfaceOf needs a writable image, so a copy is drawn. It has to live
    // until its surface is freed.
    art::Image img = images[i].second;
    const Place& p = places[i];
    const int cell_h = p.h;
    SDL_Rect back{p.x, p.y, p.w, cell_h};
    SDL_FillRect(page, &back, SDL_MapRGBA(page->format, 0x3A, 0x33, 0x66, 0xFF));
    SDL_Surface* s = SurfaceOf(img);
    // Blending lets the cell's background show through the transparent parts of the image.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    // Centres the image in its cell: one of 128 by 128 in a cell of 150 by 150 starts 11 pixels in
    // from the left and the top.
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

// A mock-up of a level screen built from the catalogue, to judge the art in context.
art::Image BoardPreview() {
  // All positions below are pixels on this fixed page of 540 by 960, so changing its size means
  // placing everything again. Later calls paint over earlier ones, which makes their order matter.
  constexpr int kW = 540;
  constexpr int kH = 960;
  constexpr int kCols = 7;
  constexpr int kRows = 8;
  constexpr int kCellPx = 66;
  art::Image page = *art::Draw("UI/Background", kW, kH);
  // A name that cannot be drawn is skipped without a message, so a gap in the picture is the only
  // sign of it.
  auto put = [&](const std::string& name, int x, int y, int w, int h) {
    if (std::optional<art::Image> img = art::Draw(name, w, h)) art::Blit(page, *img, x, y);
  };
  // Top bar: goals on a panel, with lives and coins either side.
  put("UI/Panel", 120, 20, 300, 120);
  put("Goal/Block1", 150, 45, 70, 70);
  put("Goal/Ice", 235, 45, 70, 70);
  put("Goal/Collectable", 320, 45, 70, 70);
  put("UI/Heart", 20, 40, 70, 70);
  put("UI/Coin", 450, 40, 70, 70);
  put("UI/BarBack", 120, 150, 300, 40);
  put("UI/BarFill", 124, 154, 180, 32);
  put("UI/StarFilled", 200, 140, 52, 52);
  put("UI/StarFilled", 290, 140, 52, 52);
  put("UI/StarEmpty", 380, 140, 52, 52);
  // The board.
  const char* layout[kRows] = {"1234561", "2s3b4c5", "34H5612", "4.61V23", "5612D45", "61o2C56", "1234i61", "2345612"};
  // Seven cells of 66 are 462 wide, which leaves 39 pixels on each side of the page.
  const int x0 = (kW - kCols * kCellPx) / 2;
  const int y0 = 230;
  put("Game/BoardBack", x0 - 27, y0 - 30, kCols * kCellPx + 54, kRows * kCellPx + 60);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const char k = layout[r][c];
      const int x = x0 + c * kCellPx;
      const int y = y0 + r * kCellPx;
      // A hole gets neither a cell background nor a piece.
      if (k == '.') {
        put("Game/Empty", x, y, kCellPx, kCellPx);
        continue;
      }
      put((r + c) % 2 == 0 ? "Game/CellLight" : "Game/CellDark", x, y, kCellPx, kCellPx);
      std::string piece;
      switch (k) {
        case 's': piece = "Game/Stone"; break;
        case 'b': piece = "Game/Ball"; break;
        case 'c': piece = "Game/Collectable"; break;
        case 'H': piece = "Game/HorizontalBomb"; break;
        case 'V': piece = "Game/VerticalBomb"; break;
        case 'D': piece = "Game/Dynamite"; break;
        case 'C': piece = "Game/ColorBomb"; break;
        case 'o': piece = "Game/Block3"; break;
        case 'i': piece = "Game/Block2"; break;
        // The digits land here, so '4' gives "Game/Block4". A new letter needs a case of its own,
        // or it would become part of a block name.
        default: piece = std::string("Game/Block") + k; break;
      }
      put(piece, x, y, kCellPx, kCellPx);
      // Ice goes on last so that it covers the piece. It lies on the 'o' and 'i' cells and on the
      // first three cells of the bottom row.
      if (k == 'o' || k == 'i' || (r == 7 && c < 3)) put("Game/Ice", x, y, kCellPx, kCellPx);
    }
  }
  // Booster bar and a button.
  put("UI/PanelInner", 40, 780, 460, 90);
  const char* boosters[] = {"Game/HorizontalBomb", "Game/VerticalBomb", "Game/Dynamite", "Game/ColorBomb"};
  for (int i = 0; i < 4; ++i) {
    put("UI/LevelPlayed", 70 + i * 110, 785, 80, 80);
    put(boosters[i], 82 + i * 110, 795, 56, 56);
    put("UI/Plus", 120 + i * 110, 830, 34, 34);
  }
  put("UI/Button_Green", 145, 880, 250, 70);
  // A popup-style sparkle or two.
  put("Particle/Spark", 380, 300, 50, 50);
  put("Particle/Star", 120, 600, 30, 30);
  return page;
}

// The desktop icon: the first colour block, drawn at each size the icon theme lists (small
// sizes drawn small, not scaled down from a large picture).
constexpr const char* kIconName = "org.jollop.Jollop";

// A size that fails is reported and the others are still tried; the result is 1 if any failed. A
// finished path looks like hicolor/16x16/apps/org.jollop.Jollop.png under the output folder.
int WriteIcons(const fs::path& out) {
  int failures = 0;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    std::optional<art::Image> img = art::Draw("Game/Block1", size, size);
    const fs::path file = out / "hicolor" / fmt::format("{0}x{0}", size) / "apps" / (std::string(kIconName) + ".png");
    std::error_code ec;
    // The error code is not looked at here, because a missing folder makes the save below fail,
    // and that is reported.
    fs::create_directories(file.parent_path(), ec);
    if (!img || !SavePng(*img, file)) {
      fmt::print(stderr, "jollop-assets: could not write {}\n", file.string());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 128;
  std::string outDir;
  CLI::App app("Writes every procedural image and sound, a contact sheet and a board preview.", "jollop-assets");
  jollop::platform::PrepareApp(app);
  app.add_option("--size", size, "image size in pixels (8..4096, default 128)")->check(CLI::Range(8, 4096));
  bool icons = false;
  app.add_flag("--icons", icons,
               "write only the game's icon set: OUTPUT_DIR/hicolor/NxN/apps/" + std::string(kIconName) +
                   ".png at the desktop's usual sizes");
  app.add_option("OUTPUT_DIR", outDir, "the folder to write into")->required()->check(jollop::platform::PathValue());
  // A value here means the run ends now with that exit code, for instance after --help or a bad
  // option.
  if (auto code = jollop::platform::ParseCommandLine(app, argc, argv)) return *code;
  const fs::path out = outDir;
  // The icon set needs no fonts, so this returns before SDL_ttf is started.
  if (icons) return WriteIcons(out);
  // Not fatal: without SDL_ttf no font opens, and the sheet is written without its labels.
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
      // An image that failed is left off the sheet, and the loop goes on, so one run reports every
      // failure.
      continue;
    }
    // Full-screen images go on the sheet at cell height so the page stays readable.
    if (info.aspect < 0.9F && size > 150) {
      sheet.emplace_back(info.name, *art::Draw(info.name, 150));
    } else {
      // The file is already written, so the pixels can be moved into the sheet instead of copied.
      sheet.emplace_back(info.name, std::move(*img));
    }
  }
  const fs::path sheet_path = out / "contact_sheet.png";
  if (!WriteContactSheet(sheet, sheet_path)) {
    fmt::print(stderr, "jollop-assets: could not write {}\n", sheet_path.string());
    ++failures;
  }

  art::Image preview = BoardPreview();
  if (!SavePng(preview, out / "board_preview.png")) {
    fmt::print(stderr, "jollop-assets: could not write the board preview\n");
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
  // The counts are the sizes of the two catalogues, not the number of files written; failures show
  // in the messages above and in the exit code.
  fmt::print("jollop-assets: {} images, {} sounds, contact sheet {}\n", art::Catalogue().size(),
             synth::SoundNames().size(), sheet_path.string());
  return failures == 0 ? 0 : 1;
}
