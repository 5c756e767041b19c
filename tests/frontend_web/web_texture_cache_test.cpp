#include "frontend/web/web_texture_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace jollop::frontend::web {
namespace {

// Records what the page would hold: the live pictures by id with their sizes.
struct Page {
  std::map<int, std::pair<int, int>> live;
  std::vector<int> released;
  int drawn = 0;
  WebTextureCache cache{TextureSink{[this](int id, const art::Image& image) { live[id] = {image.width, image.height}; },
                                    [this](int id) {
                                      released.push_back(id);
                                      live.erase(id);
                                    }},
                        [this](std::string_view name, int w, int h) -> std::optional<art::Image> {
                          ++drawn;
                          if (name == "Unknown") return std::nullopt;
                          return art::Image(w, h);
                        }};
};

TEST(WebTextureCache, SizeBucketsAreExactWhenSmallAndGeometricAbove) {
  const std::pair<float, int> cases[] = {{0.2f, 1}, {1, 1}, {15.5f, 16}, {16, 16}, {17, 18}, {75, 77}, {1000, 1024}};
  for (const auto& [pixels, bucket] : cases) EXPECT_EQ(SizeBucket(pixels), bucket) << pixels;
  for (float p = 16; p < 2000; p *= 1.03f) {
    EXPECT_GE(SizeBucket(p), p);
    EXPECT_LE(SizeBucket(p), p * 1.125f + 1) << p;  // never more than a step above
  }
}

TEST(WebTextureCache, ASteadySizeIsDrawnOnceAndKept) {
  Page page;
  int first = 0;
  for (int frame = 0; frame < 20; ++frame) {
    page.cache.BeginFrame();
    const int id = page.cache.Get("Game/Block1", 75, 75);
    if (frame == 0) first = id;
    EXPECT_EQ(id, first);
  }
  EXPECT_EQ(page.drawn, 1);
  EXPECT_EQ(page.live.at(first), std::make_pair(SizeBucket(75), SizeBucket(75)));
}

TEST(WebTextureCache, AChangingSizeReusesTheNearestPictureUntilItHolds) {
  Page page;
  page.cache.BeginFrame();
  const int steady = page.cache.Get("UI/Panel", 400, 400);
  // A pop-in: a new size each frame, all within a factor of two, draws nothing new.
  for (int frame = 0; frame < 10; ++frame) {
    page.cache.BeginFrame();
    EXPECT_EQ(page.cache.Get("UI/Panel", 300.0f + frame * 20, 300.0f + frame * 20), steady);
  }
  EXPECT_EQ(page.drawn, 1);
  // A size held for the steady frames gets a picture of its own.
  int own = steady;
  for (int frame = 0; frame < WebTextureCache::kSteadyFrames; ++frame) {
    page.cache.BeginFrame();
    own = page.cache.Get("UI/Panel", 250, 250);
  }
  EXPECT_NE(own, steady);
  EXPECT_EQ(page.drawn, 2);
  // Far from every picture of the name (beyond a factor of two): drawn at once.
  page.cache.BeginFrame();
  EXPECT_NE(page.cache.Get("UI/Panel", 60, 60), steady);
  EXPECT_EQ(page.drawn, 3);
}

TEST(WebTextureCache, ANameKeepsAHandfulAndReleasesTheLeastRecentlyUsed) {
  Page page;
  // Each size held long enough to get a picture of its own.
  auto hold = [&](float size) {
    int id = 0;
    for (int frame = 0; frame < WebTextureCache::kSteadyFrames; ++frame) {
      page.cache.BeginFrame();
      id = page.cache.Get("Game/Ball", size, size);
    }
    return id;
  };
  std::vector<int> ids;
  for (int i = 0; i < static_cast<int>(WebTextureCache::kPerName); ++i) ids.push_back(hold(40.0f + 10.0f * i));
  ASSERT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
  page.cache.BeginFrame();
  EXPECT_EQ(page.cache.Get("Game/Ball", 40, 40), ids[0]);  // the oldest is used again, so the second goes
  hold(200);
  ASSERT_EQ(page.released.size(), 1u);
  EXPECT_EQ(page.released[0], ids[1]);
  EXPECT_EQ(page.cache.size(), WebTextureCache::kPerName);
  EXPECT_EQ(page.live.size(), WebTextureCache::kPerName);  // the page holds exactly what the cache does
}

TEST(WebTextureCache, UnknownNamesShowAPlaceholderAndTinySizesNothing) {
  Page page;
  page.cache.BeginFrame();
  const int id = page.cache.Get("Unknown", 40, 20);
  ASSERT_NE(id, 0);
  EXPECT_EQ(page.live.at(id), std::make_pair(SizeBucket(40), SizeBucket(20)));
  EXPECT_EQ(page.cache.Get("Game/Block1", 0.2f, 30), 0);
}

}  // namespace
}  // namespace jollop::frontend::web
