#pragma once
// SDL textures made once from the art catalogue. A texture is drawn at the size it is shown
// (rounded up to a size bucket, so small changes of size reuse it) and kept by name and
// bucket until the cache is cleared. Names the catalogue does not know are drawn as a
// tinted rounded rectangle so a missing picture is visible without stopping the game.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "frontend/sdl/art/image.h"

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
  TextureCache(SDL_Renderer* renderer, ImageSource source = CatalogueImageSource());
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture for `name` shown at width x height pixels; null only when SDL fails.
  SDL_Texture* Get(std::string_view name, float width, float height);
  // A 1x1 white texture for plain tinted rectangles.
  SDL_Texture* White();
  // Whether the catalogue had no picture for the name (the placeholder is drawn).
  bool IsPlaceholder(std::string_view name) const { return missing_.count(std::string(name)) != 0; }

  std::size_t size() const { return textures_.size(); }
  std::size_t drawCount() const { return draws_; }  // pictures drawn by the source so far
  void Clear();

 private:
  SDL_Texture* Upload(const art::Image& image);

  SDL_Renderer* renderer_;
  ImageSource source_;
  std::unordered_map<std::string, SDL_Texture*> textures_;
  std::unordered_set<std::string> missing_;
  SDL_Texture* white_ = nullptr;
  std::size_t draws_ = 0;
};

}  // namespace jollop::frontend
