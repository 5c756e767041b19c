/*
 * Draws the catalogue's images in memory and judges them by their pixels, with no reference
 * pictures to compare against. Measure boils an image down to coverage and mean colour, and
 * MeanDifference compares two images byte by byte. Tests that walk Catalogue() pick up a new entry
 * by themselves, whereas the required names, the look-alike pairs and the six blocks are listed by
 * hand. The thresholds are loose bounds on how an image looks, so art may be retouched as long as
 * it stays visible, distinct and independent of size.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

#include "frontend/art/catalogue.h"

namespace jollop::frontend::art {
namespace {

struct Stats {
  double coverage = 0.0;  // mean alpha, 0..1
  std::array<double, 3> mean{};  // alpha-weighted mean colour, 0..255
};

// Colour is weighted by alpha so that clear pixels do not dilute it: an opaque red shape filling
// half the image gives coverage 0.5 and mean 255, 0, 0. A fully clear image gives a mean of zero
// instead of dividing by zero. The image must have at least one pixel.
Stats Measure(const Image& img) {
  Stats s;
  double weight = 0.0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.At(x, y);
      const double a = p[3] / 255.0;
      weight += a;
      for (int c = 0; c < 3; ++c) s.mean[static_cast<std::size_t>(c)] += p[c] * a;
    }
  }
  s.coverage = weight / (img.width * img.height);
  for (double& m : s.mean) m = weight > 0 ? m / weight : 0.0;
  return s;
}

TEST(ArtCatalogue, EveryNameDrawsAVisibleImageOfTheAskedSize) {
  std::set<std::string> seen;
  for (const ImageInfo& info : Catalogue()) {
    SCOPED_TRACE(info.name);
    EXPECT_TRUE(seen.insert(info.name).second) << "duplicate name";
    const std::optional<Image> img = Draw(info.name, 48);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->height, 48);
    // A single size is the height, and the width follows from the aspect, rounded to the nearest
    // pixel: an aspect of 1.5 gives 72 x 48.
    EXPECT_EQ(img->width, static_cast<int>(std::lround(48 * info.aspect)));
    EXPECT_EQ(img->pixels.size(), static_cast<std::size_t>(img->width) * img->height * 4);
    const Stats s = Measure(*img);
    EXPECT_GT(s.coverage, 0.04) << "almost blank";
    // Not a flat fill: shading must vary across the image.
    int distinct_alpha_or_colour = 0;
    // The centre pixel is the reference. Every third pixel in each direction is compared with it,
    // and more than five must differ by over 24, summed over the four channels.
    const std::uint8_t* first = img->At(img->width / 2, img->height / 2);
    for (int y = 0; y < img->height; y += 3) {
      for (int x = 0; x < img->width; x += 3) {
        const std::uint8_t* p = img->At(x, y);
        if (std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) +
                std::abs(p[3] - first[3]) > 24) {
          ++distinct_alpha_or_colour;
        }
      }
    }
    EXPECT_GT(distinct_alpha_or_colour, 5) << "looks like a flat fill";

    // With two sizes the first is the width, and both are taken as given, whatever the image's own
    // aspect.
    const std::optional<Image> exact = Draw(info.name, 70, 30);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->width, 70);
    EXPECT_EQ(exact->height, 30);
  }
}

TEST(ArtCatalogue, HasEveryImageTheGameAsksFor) {
  const std::vector<std::string> required = {
      "Game/Block1", "Game/Block2", "Game/Block3", "Game/Block4", "Game/Block5", "Game/Block6", "Game/Ball",
      "Game/Stone", "Game/Collectable", "Game/HorizontalBomb", "Game/VerticalBomb", "Game/Dynamite",
      "Game/ColorBomb", "Game/Ice", "Game/Empty", "Game/CellLight", "Game/CellDark", "Goal/Block1", "Goal/Block6",
      "Goal/Ice", "Goal/Ball", "Goal/Stone", "Goal/Collectable", "UI/Button_Green", "UI/Button_Green_Pressed",
      "UI/Button_Blue", "UI/Button_Red_Pressed", "UI/Panel", "UI/Backdrop", "UI/Background", "UI/StarFilled",
      "UI/StarEmpty", "UI/Coin", "UI/Heart", "Particle/Spark", "Particle/Circle", "Particle/Shard", "Particle/Star"};
  // EXPECT keeps the loop going, so one run reports every name that is absent.
  for (const std::string& name : required) EXPECT_NE(FindImage(name), nullptr) << name;
}

// Bad requests yield an empty result, for a zero or negative size as well as for an unknown name.
// Lookup is case-sensitive, so the lower-case spelling is not found.
TEST(ArtCatalogue, RejectsUnknownNamesAndEmptySizes) {
  EXPECT_FALSE(Draw("Game/Block7", 64));
  EXPECT_FALSE(Draw("", 64));
  EXPECT_FALSE(Draw("Game/Block1", 0));
  EXPECT_FALSE(Draw("Game/Block1", 64, -1));
  EXPECT_EQ(FindImage("game/block1"), nullptr);
}

// Colour-blind players must be able to tell the blocks apart by shape alone, and everyone
// by colour alone.
TEST(ArtCatalogue, SixBlocksDifferInColourAndInSilhouette) {
  constexpr int kSize = 96;
  std::array<Image, 6> blocks;
  for (int i = 0; i < 6; ++i) blocks[static_cast<std::size_t>(i)] = *Draw("Game/Block" + std::to_string(i + 1), kSize);
  // Starting b after a visits each of the 15 pairs once and never compares a block with itself.
  for (std::size_t a = 0; a < 6; ++a) {
    for (std::size_t b = a + 1; b < 6; ++b) {
      SCOPED_TRACE("Block" + std::to_string(a + 1) + " vs Block" + std::to_string(b + 1));
      const Stats sa = Measure(blocks[a]);
      const Stats sb = Measure(blocks[b]);
      // The nested hypot calls give the straight-line distance between the two mean colours in RGB
      // space.
      const double colour_distance = std::hypot(sa.mean[0] - sb.mean[0], std::hypot(sa.mean[1] - sb.mean[1],
                                                                                     sa.mean[2] - sb.mean[2]));
      EXPECT_GT(colour_distance, 45.0);
      // The share is taken of the pixels covered by at least one of the two, not of the whole
      // canvas, so empty margins cannot hide a difference. With 5000 covered pixels, more than 600
      // must belong to just one block.
      int either = 0;
      int differ = 0;
      for (int i = 0; i < kSize * kSize; ++i) {
        // Byte 3 of each four-byte pixel is alpha. From 128 up, about half opaque, a pixel counts
        // as part of the silhouette.
        const bool in_a = blocks[a].pixels[static_cast<std::size_t>(i) * 4 + 3] >= 128;
        const bool in_b = blocks[b].pixels[static_cast<std::size_t>(i) * 4 + 3] >= 128;
        either += (in_a || in_b) ? 1 : 0;
        differ += (in_a != in_b) ? 1 : 0;
      }
      EXPECT_GT(static_cast<double>(differ) / either, 0.12) << "silhouettes too alike";
    }
  }
}

// The ice cover is drawn over a piece, which must still show through it.
TEST(ArtCatalogue, IceCoverIsTranslucentInside) {
  const Image ice = *Draw("Game/Ice", 64);
  double alpha = 0.0;
  int n = 0;
  // Samples only the middle 24 x 24 pixels, because the rule is about the inside and an opaque rim
  // would raise the average.
  for (int y = 20; y < 44; ++y) {
    for (int x = 20; x < 44; ++x) {
      alpha += ice.At(x, y)[3] / 255.0;
      ++n;
    }
  }
  alpha /= n;
  EXPECT_GT(alpha, 0.3);
  EXPECT_LT(alpha, 0.85);
}

// Shapes are described in relative units, so an image keeps its look at any size.
TEST(ArtCatalogue, CoverageDoesNotDependOnResolution) {
  for (const ImageInfo& info : Catalogue()) {
    SCOPED_TRACE(info.name);
    const double small = Measure(*Draw(info.name, 32)).coverage;
    const double large = Measure(*Draw(info.name, 128)).coverage;
    // The larger drawing has 16 times the pixels, so soft edges take a smaller share of it. The
    // tolerance allows for that.
    EXPECT_NEAR(small, large, 0.04);
  }
}

// Averages over all bytes, alpha included. Both images must have equally long pixel data, as the
// loop runs to the end of a and indexes b alike.
double MeanDifference(const Image& a, const Image& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
  return sum / static_cast<double>(a.pixels.size());
}

// States and variants the game switches between must be told apart at a glance.
TEST(ArtCatalogue, StatesAndVariantsLookDifferent) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"UI/Button_Green", "UI/Button_Green_Pressed"}, {"UI/Button_Red", "UI/Button_Red_Pressed"},
      {"UI/Button_Green", "UI/Button_Blue"},          {"UI/StarFilled", "UI/StarEmpty"},
      {"UI/LevelCurrent", "UI/LevelPlayed"},          {"UI/LevelPlayed", "UI/LevelLocked"},
      {"Game/CellLight", "Game/CellDark"},            {"Game/HorizontalBomb", "Game/VerticalBomb"},
      {"UI/Tick", "UI/Cross"},                        {"Goal/Block1", "Goal/Block2"}};
  for (const auto& [a, b] : pairs) {
    const Image ia = *Draw(a, 64);
    const Image ib = *Draw(b, 64);
    // Stops before MeanDifference could read past the end of a shorter image.
    ASSERT_EQ(ia.pixels.size(), ib.pixels.size()) << a << " / " << b;
    EXPECT_GT(MeanDifference(ia, ib), 4.0) << a << " / " << b;
  }
}

// A stretchable image keeps its borders unchanged when drawn wider, so a renderer can
// nine-slice it: the left and right border columns match those of the natural width.
TEST(ArtCatalogue, StretchableImagesKeepTheirBorders) {
  constexpr int kHeight = 60;
  for (const ImageInfo& info : Catalogue()) {
    // A slice of zero or less marks an image that has no borders to keep.
    if (info.slice <= 0.0F) continue;
    SCOPED_TRACE(info.name);
    const int natural_w = static_cast<int>(std::lround(kHeight * info.aspect));
    const Image natural = *Draw(info.name, kHeight);
    const Image wide = *Draw(info.name, natural_w * 2, kHeight);
    // The border is a share of the height, not of the width, so it is the same for both drawings:
    // a slice of 0.25 gives 15 columns.
    const int border = static_cast<int>(info.slice * kHeight);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < border; ++x) {
        for (int c = 0; c < 4; ++c) {
          worst = std::max(worst, std::abs(natural.At(x, y)[c] - wide.At(x, y)[c]));
          // Right-hand columns are counted back from each image's own edge. For widths 90 and 180,
          // x = 0 compares column 89 with column 179.
          worst = std::max(worst, std::abs(natural.At(natural_w - 1 - x, y)[c] - wide.At(wide.width - 1 - x, y)[c]));
        }
      }
    }
    EXPECT_LE(worst, 12);
  }
}

}  // namespace
}  // namespace jollop::frontend::art
