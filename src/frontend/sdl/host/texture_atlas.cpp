/*
 * Packs small pictures into shared page textures. Place takes the first page with a free spot,
 * adds a page when none has one, pads the picture in the reused padded_ buffer and uploads it. The
 * Region it returns carries the page's index, through which Release lowers that page's live count;
 * pages are never removed before destruction, so the index stays valid.
 */
#include "frontend/sdl/host/texture_atlas.h"

#include <algorithm>
#include <cstring>

namespace jollop::frontend {

TextureAtlas::TextureAtlas(SDL_Renderer* renderer, int maxPages) : renderer_(renderer), maxPages_(maxPages) {}

TextureAtlas::~TextureAtlas() {
  for (Page& p : pages_)
    if (p.texture) SDL_DestroyTexture(p.texture);
}

bool TextureAtlas::Holds(SDL_Texture* texture) const {
  for (const Page& p : pages_)
    if (p.texture == texture) return true;
  return false;
}

// Takes the spot at the page's cursor and moves the cursor past it. A failed call may still have
// moved on to the next shelf, giving up the rest of the old one.
bool TextureAtlas::Fit(Page& page, int w, int h, SDL_Rect& out) {
  if (page.x + w > kPageSize) {
    // The next shelf.
    page.y += page.shelf;
    page.x = 0;
    page.shelf = 0;
  }
  if (page.y + h > kPageSize) return false;
  out = {page.x, page.y, w, h};
  page.x += w;
  // The tallest picture sets where the next shelf starts, so shelves never overlap.
  page.shelf = std::max(page.shelf, h);
  return true;
}

TextureAtlas::Region TextureAtlas::Place(const void* rgba, int pitch, int width, int height) {
  Region r;
  if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) return r;
  const int w = width + 2, h = height + 2;  // with the border
  SDL_Rect spot{};
  int at = -1;
  for (std::size_t i = 0; i < pages_.size() && at < 0; ++i) {
    Page& p = pages_[i];
    // The texture is kept and its old pixels get overwritten, so a released Region must no longer
    // be drawn.
    if (p.live == 0) p = {p.texture, 0, 0, 0, 0};  // every picture gone: start over
    if (Fit(p, w, h, spot)) at = static_cast<int>(i);
  }
  if (at < 0) {
    if (static_cast<int>(pages_.size()) >= maxPages_) return r;
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
    if (!tex) return r;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    pages_.push_back({tex, 0, 0, 0, 0});
    at = static_cast<int>(pages_.size()) - 1;
    if (!Fit(pages_.back(), w, h, spot)) return r;
  }
  // The picture inside a border that repeats its outermost pixels.
  padded_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const auto* src = static_cast<const Uint8*>(rgba);
  for (int y = 0; y < h; ++y) {
    // For height 10, y runs 0..11 and reads rows 0, 0, 1 .. 9, 9.
    const int sy = std::clamp(y - 1, 0, height - 1);
    const auto* row = reinterpret_cast<const Uint32*>(src + static_cast<std::ptrdiff_t>(sy) * pitch);
    Uint32* out = padded_.data() + static_cast<std::ptrdiff_t>(y) * w;
    std::memcpy(out + 1, row, static_cast<std::size_t>(width) * 4);
    out[0] = row[0];
    out[w - 1] = row[width - 1];
  }
  Page& page = pages_[static_cast<std::size_t>(at)];
  SDL_UpdateTexture(page.texture, &spot, padded_.data(), w * 4);
  ++page.live;
  r.texture = page.texture;
  // Leaves the border out: a 10x10 picture at spot 0,0 takes 12x12 and gets rect 1,1,10,10.
  r.rect = {spot.x + 1, spot.y + 1, width, height};
  r.page = at;
  return r;
}

// Call once per placed Region: a second call would count off another picture on the page. An
// unplaced Region has page -1 and is ignored.
void TextureAtlas::Release(const Region& region) {
  if (region.page < 0 || region.page >= static_cast<int>(pages_.size())) return;
  Page& p = pages_[static_cast<std::size_t>(region.page)];
  if (p.live > 0) --p.live;
}

}  // namespace jollop::frontend
