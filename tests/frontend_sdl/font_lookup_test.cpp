// fontconfig finds the fonts of the Debian packages the game depends on, each for its script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/sdl/host/text_painter.h"

namespace jollop::frontend {
namespace {

TEST(FontLookup, FontconfigFindsTheBoldFacesOfTheShippedFontPackages) {
  const FontFiles f = FindFontFiles();
  struct Case {
    const char* script;
    std::string file;
    const char* expected;  // the file name the font package installs
  };
  for (const Case& c : {Case{"Latin", f.latin, "DejaVuSans-Bold.ttf"}, Case{"CJK", f.cjk, "NotoSansCJK-Bold.ttc"},
                        Case{"Thai", f.thai, "Loma-Bold.ttf"}}) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(std::filesystem::path(c.file).filename(), c.expected);
    EXPECT_TRUE(std::filesystem::is_regular_file(c.file));
  }
  // The collection holds JP, KR, SC, TC, HK: the game's Chinese is simplified.
  EXPECT_EQ(f.cjkIndex, 2);
}

}  // namespace
}  // namespace jollop::frontend
