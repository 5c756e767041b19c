#pragma once
// SDL textures made from the art catalogue, drawn once and kept. Drawing a picture is costly
// (milliseconds for a board piece, far more for a panel), so the cache draws as few as it can:
// - the first time a name is shown, its picture is drawn at exactly the size shown;
// - a size that holds for a few frames (a steady piece or panel) gets its own exact texture,
//   sharp and cheap to copy (an unscaled copy is much faster on the software renderer);
// - a size that keeps changing (a pulse, a squash, a pop-in) is drawn scaled from the
//   nearest texture within a factor of two, or, when none is near, from a new one at a size
//   bucket;
// - a name keeps at most a handful of textures; the one used least recently goes first.
// Names the catalogue does not know are drawn as a light rounded rectangle so a missing
// picture is visible without stopping the game.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontend/art/image.h"

namespace jollop::frontend {

// Draws a named picture into exactly width x height RGBA pixels; nothing when unknown.
using ImageSource = std::function<std::optional<art::Image>(std::string_view name, int width, int height)>;

// The art catalogue.
ImageSource CatalogueImageSource();
// The stand-in for a name without a picture: a light rounded rectangle with a border.
art::Image PlaceholderImage(int width, int height);

// The bucket a pixel size is drawn at: exact up to 16, then steps of at most 1/8.
int SizeBucket(float pixels);

class TextureCache {
 public:
  static constexpr int kSteadyFrames = 6;     // frames a size must hold to get its own texture
  static constexpr std::size_t kPerName = 8;  // textures kept per name

  TextureCache(SDL_Renderer* renderer, ImageSource source = CatalogueImageSource());
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Call once per rendered frame, before drawing.
  void BeginFrame();
  // The texture to draw `name` at width x height pixels; null only when SDL fails.
  SDL_Texture* Get(std::string_view name, float width, float height);
  // Sets the alpha a texture is drawn with (and its blending: opaque pictures drawn fully
  // opaque are copied without it).
  void SetAlpha(SDL_Texture* texture, Uint8 alpha) const;
  // Whether the catalogue had no picture for the name (the placeholder is drawn).
  bool IsPlaceholder(std::string_view name) const { return missing_.count(std::string(name)) != 0; }

  std::size_t size() const;                          // textures held
  std::size_t drawCount() const { return draws_; }  // pictures drawn by the source so far
  void Clear();

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
  };
  struct Streak {
    int frames = 0;
    std::uint64_t lastFrame = 0;
  };
  SDL_Texture* Make(const std::string& name, std::vector<Entry>& list, int width, int height);
  SDL_Texture* Upload(const art::Image& image);

  SDL_Renderer* renderer_;
  ImageSource source_;
  std::unordered_map<std::string, std::vector<Entry>> byName_;
  std::unordered_map<std::string, Streak> streaks_;  // "name#WxH" -> consecutive frames asked
  std::unordered_set<std::string> missing_;
  std::unordered_set<SDL_Texture*> opaque_;
  std::uint64_t frame_ = 1;
  std::size_t draws_ = 0;
};

}  // namespace jollop::frontend
