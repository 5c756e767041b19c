#include "frontend/sdl/host/texture_cache.h"

#include <algorithm>
#include <cmath>

#include "frontend/art/catalogue.h"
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
    : renderer_(renderer), source_(std::move(source)), atlas_(renderer) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // The software renderer copies picture by picture whatever texture they are in; an atlas
  // only saves the accelerated one its texture switches.
  useAtlas_ = !software_;
}

void TextureCache::SetAtlas(bool on) { useAtlas_ = on; }

void TextureCache::Drop(Entry& e) {
  if (e.region.texture) {
    atlas_.Release(e.region);
  } else if (e.picture.texture) {
    opaque_.erase(e.picture.texture);
    SDL_DestroyTexture(e.picture.texture);
  }
  e = {};
}

TextureCache::~TextureCache() {
  SetBackgroundDrawing(false);
  Clear();
}

void TextureCache::SetBackgroundDrawing(bool on) {
  if (on == worker_.joinable()) return;
  if (on) {
    stopping_ = false;
    worker_ = std::thread([this] { Work(); });
    return;
  }
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
    queued_.clear();
  }
  wake_.notify_all();
  worker_.join();
  finished_.clear();
  pending_.clear();
  busy_ = 0;
}

void TextureCache::Work() {
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return stopping_ || !queued_.empty(); });
    if (stopping_) return;
    Job job = std::move(queued_.front());
    queued_.pop_front();
    ++busy_;
    guard.unlock();
    // Drawn, and made ready to upload (its ink found, converted to the texture's format), off
    // the frame.
    std::optional<art::Image> image = source_ ? source_(job.name, job.width, job.height) : std::nullopt;
    if (image && !image->Empty()) job.ready = Readied(std::move(*image), job.convert);
    guard.lock();
    --busy_;
    finished_.push_back(std::move(job));
    wake_.notify_all();
  }
}

void TextureCache::FinishBackgroundDrawing() {
  if (!worker_.joinable()) return;
  {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [this] { return queued_.empty() && busy_ == 0; });
  }
  TakeFinished(SIZE_MAX);
}

void TextureCache::TakeFinished(std::size_t pixelBudget) {
  // Uploading a picture costs the frame its pixels: a frame takes in what fits its budget
  // (always one), the rest waits for the next ones, so a screen's worth of prepared
  // pictures never lands on a single frame.
  std::deque<Job> done;
  {
    const std::lock_guard guard(lock_);
    std::size_t taken = 0;
    while (!finished_.empty() && (done.empty() || taken < pixelBudget)) {
      taken += static_cast<std::size_t>(finished_.front().width) * static_cast<std::size_t>(finished_.front().height);
      done.push_back(std::move(finished_.front()));
      finished_.pop_front();
    }
  }
  for (Job& job : done) {
    pending_.erase(job.name + '#' + std::to_string(job.width) + 'x' + std::to_string(job.height));
    if (!job.ready) job.ready = Readied(PlaceholderImage(job.width, job.height), false);
    std::vector<Entry>& list = byName_[job.name];
    bool have = false;
    for (const Entry& e : list) have = have || (e.width == job.width && e.height == job.height);
    if (have) continue;
    Entry made = Upload(*job.ready);
    made.width = job.width;
    made.height = job.height;
    made.steady = job.steady;
    if (made.picture.texture) Keep(list, made);
  }
}

void TextureCache::Queue(const std::string& name, int width, int height, bool steady, bool shown) {
  const std::string key = name + '#' + std::to_string(width) + 'x' + std::to_string(height);
  if (!pending_.insert(key).second) {
    if (!shown) return;
    // Asked ahead and shown now: moved to the front, if the worker has not taken it yet.
    const std::lock_guard guard(lock_);
    const auto it = std::find_if(queued_.begin(), queued_.end(), [&](const Job& j) {
      return j.name == name && j.width == width && j.height == height;
    });
    if (it != queued_.end() && it != queued_.begin()) {
      Job job = std::move(*it);
      queued_.erase(it);
      queued_.push_front(std::move(job));
    }
    return;
  }
  ++draws_;
  {
    const std::lock_guard guard(lock_);
    // A picture shown now (a stand-in drawn meanwhile) goes before those asked for ahead.
    Job job{name, width, height, steady, software_ && !useAtlas_, std::nullopt};
    if (shown)
      queued_.push_front(std::move(job));
    else
      queued_.push_back(std::move(job));
  }
  wake_.notify_one();
}

TextureCache::Picture TextureCache::Later(const std::string& name, std::vector<Entry>& list, int width, int height,
                                          bool steady) {
  Queue(name, width, height, steady, true);
  // Meanwhile the nearest picture there is, preferring a larger one to blow up.
  Entry* best = nullptr;
  float bestScore = 0;
  for (Entry& e : list) {
    const float rx = static_cast<float>(e.width) / static_cast<float>(width);
    const float ry = static_cast<float>(e.height) / static_cast<float>(height);
    const float score = std::abs(std::log(rx)) * (rx < 1 ? 2.0f : 1.0f) + std::abs(std::log(ry)) * (ry < 1 ? 2.0f : 1.0f);
    if (!best || score < bestScore) {
      best = &e;
      bestScore = score;
    }
  }
  best->lastUsed = frame_;
  return best->picture;
}

void TextureCache::Clear() {
  FinishBackgroundDrawing();
  for (auto& [name, list] : byName_)
    for (Entry& e : list) Drop(e);
  byName_.clear();
  streaks_.clear();
  opaque_.clear();
}

std::size_t TextureCache::size() const {
  std::size_t n = 0;
  for (const auto& [name, list] : byName_) n += list.size();
  return n;
}

void TextureCache::BeginFrame() {
  ++frame_;
  if (worker_.joinable()) TakeFinished(kUploadPixels);
  // Sizes not asked for since the last frame have broken their streak.
  if (frame_ % 30 == 0) std::erase_if(streaks_, [this](const auto& kv) { return kv.second.lastFrame + 1 < frame_; });
}

namespace {
// The smallest rectangle holding every pixel of the image that is not fully transparent.
SDL_Rect InkOf(const art::Image& image) {
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4 + 3] != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? SDL_Rect{} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
// A picture's pixels in ARGB8888, the only format besides its own RGBA32 a texture is made in.
std::vector<std::uint8_t> ArgbPixels(const art::Image& image) {
  std::vector<std::uint8_t> converted(image.pixels.size());
  SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), image.width * 4,
                    SDL_PIXELFORMAT_ARGB8888, converted.data(), image.width * 4);
  return converted;
}
}  // namespace

TextureCache::Ready TextureCache::Readied(art::Image image, bool convert) {
  Ready r;
  r.ink = InkOf(image);
  r.opaque = true;
  for (std::size_t i = 3; i < image.pixels.size() && r.opaque; i += 4) r.opaque = image.pixels[i] == 255;
  if (convert) {
    // The software renderer's pictures are kept in the screen's ARGB8888, for which SDL's
    // blended copy has its fast path.
    image.pixels = ArgbPixels(image);
    r.argb = true;
  }
  r.image = std::move(image);
  return r;
}

TextureCache::Entry TextureCache::Upload(const Ready& ready) {
  Entry e;
  const art::Image& image = ready.image;
  const SDL_Rect ink = ready.ink;
  if (useAtlas_ && !ready.argb) {
    e.region = atlas_.Place(image.pixels.data(), image.width * 4, image.width, image.height);
    if (e.region.texture) {
      e.picture = {e.region.texture, e.region.rect, {e.region.rect.x + ink.x, e.region.rect.y + ink.y, ink.w, ink.h}};
      return e;
    }
  }
  const Uint32 format = ready.argb || software_ ? static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888) : static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32);
  SDL_Texture* tex = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (!tex) {
    platform::LogWarning(std::string("Texture creation failed: ") + SDL_GetError());
    return e;
  }
  if (format == SDL_PIXELFORMAT_RGBA32 || ready.argb) {
    SDL_UpdateTexture(tex, nullptr, image.pixels.data(), image.width * 4);
  } else {
    SDL_UpdateTexture(tex, nullptr, ArgbPixels(image).data(), image.width * 4);
  }
  // The software renderer stretches with a filter through a temporary copy of the whole
  // picture; point sampling stretches in one pass. Only moving pictures (a pop-in, a pulse)
  // are stretched there: steady ones are drawn at their own size.
  if (software_) SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  // Fully opaque pictures (backgrounds) are copied without blending, which is far cheaper in
  // software; SetAlpha turns blending back on when such a picture is drawn translucent.
  SDL_SetTextureBlendMode(tex, ready.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (ready.opaque) opaque_.insert(tex);
  e.picture = {tex, {0, 0, image.width, image.height}, ink};
  return e;
}

TextureCache::Picture TextureCache::Make(const std::string& name, std::vector<Entry>& list, int width, int height,
                                         bool steady) {
  std::optional<art::Image> image = source_ ? source_(name, width, height) : std::nullopt;
  ++draws_;
  ++drawnInFrame_;
  if (!image || image->Empty()) {
    if (missing_.insert(name).second) platform::LogWarning("No picture named \"" + name + "\"; drawing a placeholder");
    image = PlaceholderImage(width, height);
  }
  Entry made = Upload(Readied(std::move(*image), software_ && !useAtlas_));
  if (!made.picture.texture) return {};
  made.width = width;
  made.height = height;
  made.steady = steady;
  return Keep(list, made);
}

art::Image TextureCache::DrawImage(std::string_view nameView, int width, int height, bool frameWaits) {
  std::optional<art::Image> image = source_ ? source_(nameView, width, height) : std::nullopt;
  ++draws_;
  if (frameWaits) ++drawnInFrame_;
  if (!image || image->Empty()) {
    const std::string name(nameView);
    if (missing_.insert(name).second) platform::LogWarning("No picture named \"" + name + "\"; drawing a placeholder");
    return PlaceholderImage(width, height);
  }
  return std::move(*image);
}

TextureCache::Picture TextureCache::Keep(std::vector<Entry>& list, const Entry& made) {
  if (list.size() >= kPerName) {
    // Evict the least recently used texture not needed in this frame, one made for a size on
    // the move before one of a size that held: a picture in the still layer is drawn seldom,
    // but its size is still in use.
    auto victim = list.end();
    for (const bool steady : {false, true}) {
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->steady == steady && it->lastUsed < frame_ && (victim == list.end() || it->lastUsed < victim->lastUsed))
          victim = it;
      if (victim != list.end()) break;
    }
    if (victim != list.end()) {
      Drop(*victim);
      list.erase(victim);
    }
  }
  list.push_back(made);
  list.back().lastUsed = frame_;
  return made.picture;
}

void TextureCache::Prepare(std::string_view nameView, float width, float height, bool shown) {
  const int w = std::max(1, static_cast<int>(std::lround(width)));
  const int h = std::max(1, static_cast<int>(std::lround(height)));
  const std::string name(nameView);
  std::vector<Entry>& list = byName_[name];
  for (Entry& e : list)
    if (e.width == w && e.height == h) {
      e.lastUsed = frame_;
      return;
    }
  if (worker_.joinable())
    Queue(name, w, h, true, shown);
  else
    Make(name, list, w, h);
}

TextureCache::Picture TextureCache::Find(std::string_view nameView, float width, float height) {
  const int w = std::max(1, static_cast<int>(std::lround(width)));
  const int h = std::max(1, static_cast<int>(std::lround(height)));
  const std::string name(nameView);
  std::vector<Entry>& list = byName_[name];
  for (Entry& e : list) {
    if (e.width == w && e.height == h) {
      e.lastUsed = frame_;
      return e.picture;
    }
  }
  if (list.empty()) return Make(name, list, w, h);

  Streak& streak = streaks_[name + '#' + std::to_string(w) + 'x' + std::to_string(h)];
  if (streak.lastFrame != frame_) {
    streak.frames = streak.lastFrame + 1 == frame_ ? streak.frames + 1 : 1;
    streak.lastFrame = frame_;
  }
  if (streak.frames >= kSteadyFrames) return worker_.joinable() ? Later(name, list, w, h) : Make(name, list, w, h);

  // The nearest texture within a factor of two on both axes.
  Entry* best = nullptr;
  float bestScore = 0;
  for (Entry& e : list) {
    const float rx = static_cast<float>(e.width) / static_cast<float>(w);
    const float ry = static_cast<float>(e.height) / static_cast<float>(h);
    if (rx < 0.5f || rx > 2.0f || ry < 0.5f || ry > 2.0f) continue;
    // Prefer shrinking a larger picture over blowing up a smaller one.
    const float score = std::abs(std::log(rx)) * (rx < 1 ? 2.0f : 1.0f) + std::abs(std::log(ry)) * (ry < 1 ? 2.0f : 1.0f);
    if (!best || score < bestScore) {
      best = &e;
      bestScore = score;
    }
  }
  if (best) {
    best->lastUsed = frame_;
    return best->picture;
  }
  if (worker_.joinable()) return Later(name, list, SizeBucket(width), SizeBucket(height), false);
  return Make(name, list, SizeBucket(width), SizeBucket(height), false);
}

void TextureCache::SetAlpha(SDL_Texture* texture, Uint8 alpha) const {
  SDL_SetTextureAlphaMod(texture, alpha);
  if (opaque_.count(texture))
    SDL_SetTextureBlendMode(texture, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

}  // namespace jollop::frontend
