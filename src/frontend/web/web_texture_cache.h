#pragma once
// Pictures of the art catalogue handed to the page as canvases, drawn once and kept. Drawing a
// picture costs milliseconds, so the cache draws as few as it can (the same policy as the
// desktop's texture cache):
// - a name is drawn the first time at the size it is shown, rounded to a size bucket;
// - a size that holds for a few frames (a steady piece or panel) gets its own picture;
// - a size that keeps changing (a pulse, a pop-in) is drawn scaled from the nearest picture
//   of that name within a factor of two;
// - a name keeps at most a handful of pictures; the one used least recently goes first.
// Names the catalogue does not know get a light rounded rectangle, so a missing picture shows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frontend/art/image.h"

namespace jollop::frontend::web {

// Draws a named picture into exactly width x height RGBA pixels; nothing when unknown.
using ImageSource = std::function<std::optional<art::Image>(std::string_view name, int width, int height)>;
ImageSource CatalogueImageSource();

// Receives the pictures: `upload` gets an id and the pixels, `release` an id no longer used.
struct TextureSink {
  std::function<void(int id, const art::Image& image)> upload;
  std::function<void(int id)> release;
};

// The bucket a pixel size is drawn at: exact up to 16, then steps of at most 1/8.
int SizeBucket(float pixels);

class WebTextureCache {
 public:
  static constexpr int kSteadyFrames = 6;
  static constexpr std::size_t kPerName = 8;

  WebTextureCache(TextureSink sink, ImageSource source = CatalogueImageSource());

  void BeginFrame() { ++frame_; }
  // The picture to show `name` at width x height pixels; 0 when none can be made.
  int Get(std::string_view name, float width, float height);

  std::size_t size() const;
  std::size_t drawCount() const { return draws_; }

 private:
  struct Entry {
    int id = 0;
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
  };
  struct Streak {
    int frames = 0;
    std::uint64_t lastFrame = 0;
  };
  int Make(const std::string& name, std::vector<Entry>& list, int width, int height);

  TextureSink sink_;
  ImageSource source_;
  std::unordered_map<std::string, std::vector<Entry>> byName_;
  std::unordered_map<std::string, Streak> streaks_;
  std::uint64_t frame_ = 1;
  std::size_t draws_ = 0;
  int nextId_ = 1;
};

}  // namespace jollop::frontend::web
