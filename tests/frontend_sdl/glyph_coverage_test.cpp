// Every text of the Chinese, Russian and Thai tables is drawn with a font that has each of
// its characters, so no player sees the boxes of a missing glyph.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "frontend/sdl/host/text_painter.h"

namespace jollop::frontend {
namespace {

// Turns UTF-8 into code points; the lead byte gives the length and the first bits. For C3 A9, 0xC3
// leaves 3, and 3 << 6 | 0x29 is U+00E9. The input is taken to be valid UTF-8.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

TEST(GlyphCoverage, ForeignTablesHaveEveryGlyphInTheFontChosenForThem) {
  ASSERT_EQ(TTF_Init(), 0);
  const FontFiles fonts = FindFontFiles();
  ASSERT_FALSE(fonts.latin.empty());
  ASSERT_FALSE(fonts.cjk.empty());
  ASSERT_FALSE(fonts.thai.empty()) << "no Thai font (fonts-tlwg-loma-ttf)";
  TTF_Font* latin = TTF_OpenFont(fonts.latin.c_str(), 24);
  // The index picks one face of the collection; face 0 could have other glyphs than the face the
  // lookup chose.
  TTF_Font* cjk = TTF_OpenFontIndex(fonts.cjk.c_str(), 24, fonts.cjkIndex);
  TTF_Font* thai = TTF_OpenFont(fonts.thai.c_str(), 24);
  ASSERT_TRUE(latin && cjk && thai);
  for (const char* language : {"CN", "RU", "TA"}) {
    std::ifstream in(std::string(JOLLOP_RESOURCE_DIR) + "/LTLocalization/" + language + ".json");
    const nlohmann::json table = nlohmann::json::parse(in);
    for (const auto& [key, value] : table.items()) {
      const std::string text = value.get<std::string>();
      // One font serves the whole text, so Latin letters inside a Chinese text must be in the CJK
      // font too. The CJK test wins when both match.
      TTF_Font* font = NeedsCjkFont(text) ? cjk : NeedsThaiFont(text) ? thai : latin;
      for (char32_t cp : Decode(text)) {
        if (cp == '\n' || cp == ' ') continue;
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << language << " " << key << " U+" << std::hex << static_cast<int>(cp);
      }
    }
  }
  // Fonts must be closed while SDL_ttf is still initialised, hence before TTF_Quit.
  TTF_CloseFont(latin);
  TTF_CloseFont(cjk);
  TTF_CloseFont(thai);
  TTF_Quit();
}

}  // namespace
}  // namespace jollop::frontend
