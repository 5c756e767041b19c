/*
 * Gives out integer ids for pictures by name and size, drawing and uploading a new one only when
 * no kept picture will do. Get rounds both sides to buckets and looks for an exact match, then for
 * a near one to scale, and lastly calls Make. Uses and streaks are stamped with the frame counter,
 * so BeginFrame has to run once per frame for their ages to mean anything.
 */
#include "frontend/web/web_texture_cache.h"

#include <algorithm>
#include <cmath>

#include "frontend/art/catalogue.h"

namespace jollop::frontend::web {
namespace {

// A light rounded rectangle with a darker border.
art::Image Placeholder(int width, int height) {
  art::Image image(width, height);
  const float r = std::min(width, height) * 0.2f;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // How far the pixel's centre lies outside the inner box that the corner circles are centred
      // on. For 100 x 50 the radius is 10, so pixel (2, 2) has 7.5 both ways, a distance of 10.6,
      // and is skipped.
      const float dx = std::max({r - x - 0.5f, x + 0.5f - (width - r), 0.0f});
      const float dy = std::max({r - y - 0.5f, y + 0.5f - (height - r), 0.0f});
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > r) continue;
      std::uint8_t* p = image.At(x, y);
      const bool border = d > r - 2 || x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      p[0] = p[1] = p[2] = border ? 150 : 230;
      p[3] = 255;
    }
  return image;
}

}  // namespace

ImageSource CatalogueImageSource() {
  return [](std::string_view name, int width, int height) { return art::Draw(name, width, height); };
}

int SizeBucket(float pixels) {
  // The small allowance absorbs rounding noise, so 12.005 still counts as 12.
  const int p = std::max(1, static_cast<int>(std::ceil(pixels - 0.01f)));
  if (p <= 16) return p;
  // Round up to the next of a geometric ladder with eight steps per doubling.
  const float step = std::pow(2.0f, 1.0f / 8);
  // For 20 pixels the ladder runs 16, 17.4, 19.0, 20.7, and the result is 21.
  float b = 16;
  while (b < static_cast<float>(p)) b *= step;
  return static_cast<int>(std::ceil(b - 0.01f));
}

WebTextureCache::WebTextureCache(TextureSink sink, ImageSource source)
    : sink_(std::move(sink)), source_(std::move(source)) {}

std::size_t WebTextureCache::size() const {
  std::size_t n = 0;
  for (const auto& [name, list] : byName_) n += list.size();
  return n;
}

int WebTextureCache::Make(const std::string& name, std::vector<Entry>& list, int width, int height) {
  std::optional<art::Image> image = source_(name, width, height);
  ++draws_;
  if (!image || image->Empty()) image = Placeholder(width, height);
  // Room is made before the new entry goes in, so a name's list does not grow past kPerName.
  if (list.size() >= kPerName) {
    auto oldest = std::min_element(list.begin(), list.end(),
                                   [](const Entry& a, const Entry& b) { return a.lastUsed < b.lastUsed; });
    if (sink_.release) sink_.release(oldest->id);
    list.erase(oldest);
  }
  Entry e;
  // Ids count upwards and are not reused; the renderer relies on this when it takes equal commands
  // for equal pixels.
  e.id = nextId_++;
  e.width = image->width;
  e.height = image->height;
  e.lastUsed = frame_;
  if (sink_.upload) sink_.upload(e.id, *image);
  list.push_back(e);
  return e.id;
}

int WebTextureCache::Get(std::string_view name, float width, float height) {
  if (width < 0.5f || height < 0.5f) return 0;
  const int bw = SizeBucket(width), bh = SizeBucket(height);
  const std::string key(name);
  std::vector<Entry>& list = byName_[key];
  for (Entry& e : list)
    if (e.width == bw && e.height == bh) {
      e.lastUsed = frame_;
      return e.id;
    }
  // How long this size has been asked for, frame after frame.
  Streak& streak = streaks_[key + '#' + std::to_string(bw) + 'x' + std::to_string(bh)];
  // A request in the next frame lengthens the streak, a repeat within the same frame leaves it
  // alone, and a gap restarts it at 1. A size asked for in frames 10 to 15 reaches six in frame 15
  // and gets its own picture.
  streak.frames = streak.lastFrame + 1 == frame_ ? streak.frames + 1 : (streak.lastFrame == frame_ ? streak.frames : 1);
  streak.lastFrame = frame_;
  if (streak.frames < kSteadyFrames) {
    Entry* nearest = nullptr;
    float best = 0;
    for (Entry& e : list) {
      const float rx = static_cast<float>(e.width) / static_cast<float>(bw);
      const float ry = static_cast<float>(e.height) / static_cast<float>(bh);
      if (rx < 0.5f || rx > 2 || ry < 0.5f || ry > 2) continue;
      // Logarithms weigh shrinking and enlarging alike: ratios 0.8 and 1.25 are both 0.22 off.
      const float off = std::abs(std::log(rx)) + std::abs(std::log(ry));
      if (!nearest || off < best) {
        nearest = &e;
        best = off;
      }
    }
    if (nearest) {
      nearest->lastUsed = frame_;
      return nearest->id;
    }
  }
  // Keeps the map bounded at the price of restarting all the counts. The streak reference above is
  // dead after this.
  if (streaks_.size() > 4096) streaks_.clear();
  return Make(key, list, bw, bh);
}

}  // namespace jollop::frontend::web
