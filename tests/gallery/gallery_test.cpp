// The gallery renders every scene and popup: each picture is portrait, drawn (not one flat
// colour) and carries text; the home screen and the popups in Chinese, Russian and Thai are
// drawn pictures too.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  int colours = 0;     // distinct colours (coarsely quantised)
  int inkPixels = 0;   // near-white captions or the panels' dark purple ink: text strokes
};

Picture Read(const fs::path& file) {
  Picture p;
  SDL_Surface* raw = IMG_Load(file.c_str());
  if (!raw) return p;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  p.width = s->w;
  p.height = s->h;
  std::set<int> colours;
  const auto* px = static_cast<const unsigned char*>(s->pixels);
  for (int y = 0; y < s->h; y += 2)
    for (int x = 0; x < s->w; x += 2) {
      const unsigned char* c = px + y * s->pitch + x * 4;
      colours.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
      const bool white = c[0] > 240 && c[1] > 240 && c[2] > 240;
      const bool ink = c[0] > 70 && c[0] < 120 && c[1] > 30 && c[1] < 80 && c[2] > 110 && c[2] < 165;
      if (white || ink) ++p.inkPixels;
    }
  p.colours = static_cast<int>(colours.size());
  SDL_FreeSurface(s);
  return p;
}

// Whether the fonts have every glyph of the foreign tables is checked glyph by glyph beside
// the text painter; here the pictures of those languages must exist and be drawn.
TEST(Gallery, EveryEntryIsDrawnInPortraitWithTextAndForeignScriptsHaveGlyphs) {
  const fs::path out = fs::temp_directory_path() / ("jollop-gallery-" + std::to_string(::getpid()));
  fs::remove_all(out);
  const std::string run = std::string("env -u DISPLAY SDL_AUDIODRIVER=dummy '") + JOLLOP_GALLERY_EXE + "' '" + out.string() + "' ";
  // Every entry in English; the home screen and a popup in the three other scripts.
  ASSERT_EQ(std::system((run + "> /dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system((run + "--lang CN --lang RU --lang TA --only HomeScene --only Popups/BuyLivesPopup > /dev/null 2>&1").c_str()), 0);
  int pictures = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.path().extension() != ".png") continue;
    ++pictures;
    SCOPED_TRACE(e.path().string());
    const Picture p = Read(e.path());
    EXPECT_GT(p.height, p.width);
    EXPECT_GT(p.colours, 60);
    EXPECT_GT(p.inkPixels, 150);
  }
  for (const char* name : {"HomeScene.png", "LevelScene.png", "Popups/StartGamePopup.png", "Popups/BuyLivesPopup.png",
                           "Popups/AlertPopup.png"})
    EXPECT_TRUE(fs::exists(out / name)) << name;
  for (const char* lang : {"CN/", "RU/", "TA/"})
    for (const char* name : {"HomeScene.png", "Popups/BuyLivesPopup.png"})
      EXPECT_TRUE(fs::exists(out / (std::string(lang) + name))) << lang << name;
  EXPECT_GE(pictures, 11);
  fs::remove_all(out);
}

// Every entry in all ten languages, each text laid out as the painter lays it out: none
// leaves its box (the gallery's own check, which names each one that does).
TEST(Gallery, EveryEntryInEveryLanguageKeepsItsTextsInsideTheirBoxes) {
  const fs::path out = fs::temp_directory_path() / ("jollop-gallery-text-" + std::to_string(::getpid()));
  fs::remove_all(out);
  const char* languages[] = {"EN", "CN", "FR", "GE", "IT", "RU", "SP", "PT", "TA", "TK"};
  std::string run = std::string("env -u DISPLAY SDL_AUDIODRIVER=dummy '") + JOLLOP_GALLERY_EXE + "' '" + out.string() +
                    "' --check-text";
  for (const char* lang : languages) run += std::string(" --lang ") + lang;
  const fs::path report = out.string() + ".txt";
  const int status = std::system((run + " > /dev/null 2> '" + report.string() + "'").c_str());
  std::string misfits;
  if (FILE* f = std::fopen(report.c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, f))
      if (std::string(line).find("jollop-gallery:") == 0) misfits += line;
    std::fclose(f);
  }
  EXPECT_EQ(status, 0) << misfits;
  // The same pictures in every language.
  std::set<std::string> english;
  for (const auto& e : fs::directory_iterator(out / "Popups")) english.insert(e.path().filename().string());
  ASSERT_FALSE(english.empty());
  for (const char* lang : languages) {
    if (std::string(lang) == "EN") continue;
    for (const std::string& name : english) EXPECT_TRUE(fs::exists(out / lang / "Popups" / name)) << lang << " " << name;
  }
  fs::remove_all(out);
  fs::remove(report);
}

}  // namespace
