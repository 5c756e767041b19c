#include "engine/render/text_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/headless_host.h"
#include "engine/ui.h"

namespace jollop::engine {
namespace {

// Every byte half an em wide, lines one em tall: sizes are easy to work out by hand.
Vec2 HalfEm(std::string_view line, float px) { return {0.5f * px * static_cast<float>(line.size()), px}; }

struct FitCase {
  const char* name;
  std::string text;
  float fontSize, minSize;
  Vec2 box;
  float expected;
};

TEST(BestFitFontSize, PicksTheLargestSizeAtWhichTheWrappedTextFits) {
  const FitCase cases[] = {
      // 5 glyphs at 40 px: 100 x 40 fits a 200 x 50 box as it is.
      {"fits already", "Hello", 40, 10, {200, 50}, 40},
      // One line of 11 glyphs needs 5.5 em; two lines of 5 need 2.5 em by 2 em: 40 px in 100 x 80.
      {"wraps before shrinking", "Hello world", 40, 10, {100, 80}, 40},
      // Two lines of 5 glyphs, 2 em tall, must fit 50 px: 25 px.
      {"needs shrinking", "Hello world", 40, 10, {100, 50}, 25},
      // A word never breaks: 21 glyphs (10.5 em) in 100 px allow 9 px.
      {"single long word", "Donaudampfschifffahrt", 40, 4, {100, 100}, 9},
      {"stops at the minimum", "Donaudampfschifffahrt", 40, 12, {100, 100}, 12},
      {"newline is a line of its own", "ab\ncd", 40, 10, {200, 60}, 30},
      {"empty", "", 40, 10, {100, 10}, 40},
      {"box without area", "Hello", 40, 10, {0, 0}, 40},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(BestFitFontSize(c.text, c.fontSize, c.minSize, c.box, HalfEm), c.expected);
  }
}

TEST(BestFitFontSize, WrapsAtWordsAsThePaintersDo) {
  // At 10 px "aa bb" is 25 wide, "aa bb cc" 40: a 30 px box holds two lines, a 20 px box three.
  EXPECT_EQ(WrappedTextSize("aa bb cc", 10, 30, HalfEm), (Vec2{25, 20}));
  EXPECT_EQ(WrappedTextSize("aa bb cc", 10, 20, HalfEm), (Vec2{10, 30}));
  EXPECT_EQ(WrappedTextSize("aa bb cc", 10, 0, HalfEm), (Vec2{40, 10}));
  // Without a measure the estimate stands in.
  EXPECT_EQ(WrappedTextSize("abcde", 10, 0, {}), EstimateTextSize("abcde", 10));
}

TEST(WrapLines, BreaksBetweenWordsNeverInsideOneAndKeepsPunctuationWithItsWord) {
  struct Case {
    const char* name;
    std::string text;
    float width;  // at 10 px every byte is 5 px wide
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"fits as it is", "Abbrechen", 50, {"Abbrechen"}},
      {"a word wider than the box stays whole", "Fortschritt zur\u00fccksetzen", 60, {"Fortschritt", "zur\u00fccksetzen"}},
      {"runs of spaces are where a line ends", "aa   bb", 20, {"aa", "bb"}},
      {"a plain space before ? can leave it alone", "Voulez-vous quitter ?", 100, {"Voulez-vous quitter", "?"}},
      {"a no-break space keeps it with its word", "Voulez-vous quitter\u00a0?", 100, {"Voulez-vous", "quitter\u00a0?"}},
      // Each of these characters is 3 bytes (15 px): three to a line, the comma never first.
      {"Chinese breaks between characters", "\u9886\u53d6\u5956\u52b1\uff0c\u660e\u5929", 50,
       {"\u9886\u53d6\u5956", "\u52b1\uff0c\u660e", "\u5929"}},
      {"newlines stay", "ab\n\ncd", 100, {"ab", "", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WrapLines(c.text, 10, c.width, HalfEm), c.lines);
  }
}

TEST(BestFitFontSize, TheCacheMeasuresATextAgainOnlyWhenItChanges) {
  int measures = 0;
  BestFitCache cache([&measures](std::string_view line, float px) {
    ++measures;
    return HalfEm(line, px);
  });
  const float first = cache.FontSize("Einsammeln", 40, 10, {100, 40});
  EXPECT_EQ(first, BestFitFontSize("Einsammeln", 40, 10, {100, 40}, HalfEm));
  const int afterFirst = measures;
  ASSERT_GT(afterFirst, 0);
  EXPECT_EQ(cache.FontSize("Einsammeln", 40, 10, {100, 40}), first);  // the next frame
  EXPECT_EQ(measures, afterFirst);
  cache.FontSize("Einsammeln", 40, 10, {200, 40});  // a wider box is a new fit
  EXPECT_GT(measures, afterFirst);
}

TEST(BestFitFontSize, DrawListCarriesTheFlagAndTheScaledMinimum) {
  // A canvas of half the reference size scales font and minimum alike.
  HeadlessHost h({540, 960, ""});
  Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<CanvasScaler>().matchWidthOrHeight = 1;
  canvas.AddComponent<Canvas>();
  Text& t = CreateUINode(canvas, "Label", {300, 80}).AddComponent<Text>();
  t.text = "Sieg";
  t.bestFit = true;
  t.minFontSize = 14;
  h.StepFrame();
  const DrawList list = h.host().BuildDrawList();
  ASSERT_FALSE(list.items.empty());
  const DrawItem& d = list.items.back();
  EXPECT_TRUE(d.bestFit);
  EXPECT_FLOAT_EQ(d.fontSize, 20);
  EXPECT_FLOAT_EQ(d.minFontSize, 7);
}

}  // namespace
}  // namespace jollop::engine
