#pragma once
// Pictures packed into a few large textures, for the accelerated renderer: copies from one
// page need no texture switch, so SDL sends a run of them as one draw. Pages are filled
// shelf by shelf; each picture gets a one-pixel border repeating its edge, so filtering at
// its rim never picks up a neighbour. Space is not reused picture by picture: a page whose
// pictures have all been released starts empty again.
#include <SDL.h>

#include <vector>

namespace jollop::frontend {

class TextureAtlas {
 public:
  static constexpr int kPageSize = 2048;
  static constexpr int kLargest = 384;  // pictures larger on either side keep their own texture

  struct Region {
    SDL_Texture* texture = nullptr;  // null: not placed
    SDL_Rect rect{};                 // the picture's pixels within the page
    int page = -1;
  };

  TextureAtlas(SDL_Renderer* renderer, int maxPages = 6);
  ~TextureAtlas();
  TextureAtlas(const TextureAtlas&) = delete;
  TextureAtlas& operator=(const TextureAtlas&) = delete;

  // Places width x height RGBA32 pixels (rows `pitch` bytes apart); an empty region when
  // the picture is too large or every page is full.
  Region Place(const void* rgba, int pitch, int width, int height);
  void Release(const Region& region);
  int pages() const { return static_cast<int>(pages_.size()); }
  bool Holds(SDL_Texture* texture) const;

 private:
  struct Page {
    SDL_Texture* texture = nullptr;
    int x = 0, y = 0, shelf = 0;  // the free spot on the current shelf and its height
    int live = 0;                 // pictures placed and not released
  };
  bool Fit(Page& page, int w, int h, SDL_Rect& out);

  SDL_Renderer* renderer_;
  int maxPages_;
  std::vector<Page> pages_;
  std::vector<Uint32> padded_;
};

}  // namespace jollop::frontend
