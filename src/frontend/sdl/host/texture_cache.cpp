#include "frontend/sdl/host/texture_cache.h"

#include <algorithm>
#include <cmath>

#include "frontend/sdl/art/catalogue.h"
#include "platform/log.h"

namespace jollop::frontend {

ImageSource CatalogueImageSource() {
  return [](std::string_view name, int width, int height) { return art::Draw(name, width, height); };
}

art::Image PlaceholderImage(int width, int height) {
  art::Image img(width, height);
  const float r = 0.18f * static_cast<float>(std::min(width, height));
  const float border = std::max(1.0f, 0.06f * static_cast<float>(std::min(width, height)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Signed distance to a rounded rectangle, for an anti-aliased edge.
      const float px = std::abs(static_cast<float>(x) + 0.5f - width / 2.0f) - (width / 2.0f - r);
      const float py = std::abs(static_cast<float>(y) + 0.5f - height / 2.0f) - (height / 2.0f - r);
      const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) - r;
      const float alpha = std::clamp(0.5f - outside, 0.0f, 1.0f);
      const bool edge = outside > -border;
      std::uint8_t* p = img.At(x, y);
      const std::uint8_t v = edge ? 150 : 235;
      p[0] = p[1] = p[2] = v;
      p[3] = static_cast<std::uint8_t>(alpha * 255);
    }
  }
  return img;
}

int SizeBucket(float pixels) {
  if (!(pixels > 1)) return 1;
  const int n = static_cast<int>(std::ceil(pixels));
  if (n <= 16) return n;
  // Round up to m * 2^k with m in 8..15: at most 12.5% larger than asked.
  int shift = 0;
  int m = n;
  while (m > 15) {
    m = (m + 1) >> 1;
    ++shift;
  }
  int bucket = m << shift;
  if (bucket < n) bucket = (m + 1) << shift;
  return std::min(bucket, 4096);
}

TextureCache::TextureCache(SDL_Renderer* renderer, ImageSource source)
    : renderer_(renderer), source_(std::move(source)) {}

TextureCache::~TextureCache() { Clear(); }

void TextureCache::Clear() {
  for (auto& [key, tex] : textures_)
    if (tex) SDL_DestroyTexture(tex);
  textures_.clear();
  if (white_) SDL_DestroyTexture(white_);
  white_ = nullptr;
}

SDL_Texture* TextureCache::Upload(const art::Image& image) {
  SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       image.width, image.height);
  if (!tex) {
    platform::LogWarning(std::string("Texture creation failed: ") + SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(tex, nullptr, image.pixels.data(), image.width * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  return tex;
}

SDL_Texture* TextureCache::Get(std::string_view name, float width, float height) {
  const int w = SizeBucket(width), h = SizeBucket(height);
  std::string key(name);
  key += '#';
  key += std::to_string(w);
  key += 'x';
  key += std::to_string(h);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  std::optional<art::Image> image = source_ ? source_(name, w, h) : std::nullopt;
  ++draws_;
  if (!image || image->Empty()) {
    if (missing_.insert(std::string(name)).second)
      platform::LogWarning("No picture named \"" + std::string(name) + "\"; drawing a placeholder");
    image = PlaceholderImage(w, h);
  }
  SDL_Texture* tex = Upload(*image);
  textures_.emplace(std::move(key), tex);
  return tex;
}

SDL_Texture* TextureCache::White() {
  if (!white_) {
    art::Image one(1, 1);
    std::fill(one.pixels.begin(), one.pixels.end(), std::uint8_t{255});
    white_ = Upload(one);
  }
  return white_;
}

}  // namespace jollop::frontend
