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
// With background drawing on (a window's renderer), only a name's first picture is drawn
// while the frame waits: later sizes are drawn on a worker thread and the nearest texture
// stands in, scaled, until theirs is ready a frame or two later. Offscreen pictures
// (screenshots, tests) are drawn in place, so a frame is the same on every run.
#include <SDL.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontend/art/image.h"
#include "frontend/sdl/host/texture_atlas.h"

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
  static constexpr std::size_t kPerName = 16;  // textures kept per name

  TextureCache(SDL_Renderer* renderer, ImageSource source = CatalogueImageSource());
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Call once per rendered frame, before drawing.
  void BeginFrame();
  // A picture: its texture and where in it the picture lies (the whole texture, or its
  // place in an atlas page).
  struct Picture {
    SDL_Texture* texture = nullptr;
    SDL_Rect rect{};
    // The part of rect holding every pixel that is not fully transparent (empty when none is).
    SDL_Rect ink{};
  };
  // The picture to draw `name` at width x height pixels; a null texture only when SDL fails.
  Picture Find(std::string_view name, float width, float height);
  // The texture alone, for a cache without an atlas, where the texture is the picture.
  SDL_Texture* Get(std::string_view name, float width, float height) { return Find(name, width, height).texture; }
  // Small pictures go into atlas pages (on by default on an accelerated renderer); pictures
  // made before a change stay where they are.
  void SetAtlas(bool on);
  bool atlas() const { return useAtlas_; }
  // Makes the picture of `name` at width x height pixels (rounded) unless it is held: on the
  // worker with background drawing on (taken in by a later frame), else at once. The worker
  // draws pictures `shown` now (a stand-in is drawn meanwhile) before those asked for ahead.
  void Prepare(std::string_view name, float width, float height, bool shown = false);
  // The picture of `name` drawn into pixels of the caller's own (the placeholder for a name
  // the catalogue does not know), counted as a picture made; `frameWaits` counts it as
  // drawn while a frame waited.
  art::Image DrawImage(std::string_view name, int width, int height, bool frameWaits);
  // Sets the alpha a texture is drawn with (and its blending: opaque pictures drawn fully
  // opaque are copied without it).
  void SetAlpha(SDL_Texture* texture, Uint8 alpha) const;
  // Draws pictures after a name's first on a worker thread (see above).
  void SetBackgroundDrawing(bool on);
  bool backgroundDrawing() const { return worker_.joinable(); }
  // Waits for the pictures being drawn in the background and takes them in.
  void FinishBackgroundDrawing();
  // Whether the catalogue had no picture for the name (the placeholder is drawn).
  bool IsPlaceholder(std::string_view name) const { return missing_.count(std::string(name)) != 0; }

  std::size_t size() const;                          // textures held
  std::size_t drawCount() const { return draws_; }  // pictures drawn by the source so far
  std::size_t drawnInFrame() const { return drawnInFrame_; }  // of them, drawn while a frame waited
  void Clear();

 private:
  struct Entry {
    Picture picture;
    TextureAtlas::Region region;  // in an atlas page, else empty
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
    bool steady = true;  // made for a size that held (or was asked for), not for one on the move
  };
  struct Streak {
    int frames = 0;
    std::uint64_t lastFrame = 0;
  };
  // A drawn picture made ready to upload: its ink, whether it is opaque, and its pixels
  // (ARGB8888 when `argb`, else RGBA32).
  struct Ready {
    art::Image image;
    SDL_Rect ink{};
    bool opaque = false;
    bool argb = false;
  };
  struct Job {
    std::string name;
    int width = 0, height = 0;
    bool steady = true;
    bool convert = false;  // to ARGB8888 on the worker (software renderer, no atlas)
    std::optional<Ready> ready;  // empty: nothing drawn
  };
  static Ready Readied(art::Image image, bool convert);
  Picture Make(const std::string& name, std::vector<Entry>& list, int width, int height, bool steady = true);
  // Keeps an uploaded picture in the name's list, evicting the least recently used.
  Picture Keep(std::vector<Entry>& list, const Entry& made);
  // Into an atlas page when it fits there, else a texture of its own; no texture on failure.
  Entry Upload(const Ready& ready);
  void Drop(Entry& e);
  // Asks the worker for a picture (once per name and size) and returns the texture that
  // stands in for it meanwhile.
  Picture Later(const std::string& name, std::vector<Entry>& list, int width, int height, bool steady = true);
  // Asks the worker for a picture unless it was asked already.
  void Queue(const std::string& name, int width, int height, bool steady, bool shown);
  void TakeFinished(std::size_t pixelBudget);
  static constexpr std::size_t kUploadPixels = 1024 * 1024;  // finished pictures taken in per frame
  void Work();

  SDL_Renderer* renderer_;
  ImageSource source_;
  std::unordered_map<std::string, std::vector<Entry>> byName_;
  std::unordered_map<std::string, Streak> streaks_;  // "name#WxH" -> consecutive frames asked
  std::unordered_set<std::string> missing_;
  std::unordered_set<SDL_Texture*> opaque_;
  std::uint64_t frame_ = 1;
  std::size_t draws_ = 0;
  std::size_t drawnInFrame_ = 0;
  bool software_ = false;
  bool useAtlas_ = false;
  TextureAtlas atlas_;

  std::thread worker_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job> queued_, finished_;  // guarded by lock_
  std::size_t busy_ = 0;               // jobs taken by the worker, not yet finished; lock_
  bool stopping_ = false;              // lock_
  std::unordered_set<std::string> pending_;  // "name#WxH" asked of the worker
};

}  // namespace jollop::frontend
