// Frame times of the real game mid-play: the desktop game's own set-up (start-up scene, then
// the board of shipped level 1), a tap on a group every 40 frames so pieces clear, fall and
// refill, the in-game settings popup opened every 600 frames and closed 150 frames later.
// Each frame is the whole frame: the engine's update, its draw list and the renderer (and,
// on the accelerated renderer, the present that makes the GPU finish the frame). Counters:
// mean, p99 and max frame time in milliseconds over the measured frames, and what had to be
// made while playing: pictures (pictures_in_frame of them drawn while the frame waited, the
// rest on the texture cache's worker) and texts; on the accelerated renderer the draw calls
// of a frame (the batched pictures, texts and particles, and any text copied on its own).
//
// JOLLOP_FRAME_DUMP=DIR keeps the pictures of the software rows' measured frames listed in
// JOLLOP_FRAME_DUMP_AT (comma-separated; default 570) as DIR/WxH-bBURSTS-fFRAME.png, to
// compare two builds' frames side by side.
//
// The accelerated rows need a display with OpenGL (a desktop, or Xvfb with Mesa):
//   xvfb-run -s "-screen 0 1200x2000x24" taskset -c 2-5 jollop_level_frame_bench
// Without one they are skipped with the reason.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "game/desktop_services.h"
#include "game/game_options.h"
#include "game/game_setup.h"
#include "board/level/level_format.h"
#include "board/scene/game_scene.h"
#include "board/scene/game_scene_setup.h"
#include "board/bots/board_bot.h"
#include "engine/core/host.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/sdl_renderer.h"

namespace {

using namespace jollop;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 3000;
constexpr int kTapEvery = 40;
constexpr int kPopupEvery = 600;
constexpr int kPopupFor = 150;

// Where the frames go: the software renderer on an offscreen surface, or SDL's accelerated
// renderer in a hidden window.
struct Target {
  std::unique_ptr<frontend::OffscreenTarget> offscreen;
  SDL_Window* window = nullptr;
  SDL_Renderer* gpu = nullptr;
  std::string driver;

  ~Target() {
    if (gpu) SDL_DestroyRenderer(gpu);
    if (window) SDL_DestroyWindow(window);
    if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Renderer* renderer() const { return gpu ? gpu : offscreen->renderer(); }
  void Present() const {
    if (gpu) SDL_RenderPresent(gpu);
  }
  bool Open(int w, int h, bool accelerated, std::string* error) {
    if (!accelerated) {
      offscreen = frontend::OffscreenTarget::Create(w, h, error);
      driver = "software";
      return offscreen != nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("no video: ") + SDL_GetError();
      return false;
    }
    window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window) gpu = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!gpu) {
      *error = std::string("no accelerated renderer: ") + SDL_GetError();
      return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(gpu, &info);
    driver = info.name;
    if (const char* gl = frontend::GlRendererName()) driver += std::string(" on ") + gl;
    return true;
  }
};

// The measured frames whose pictures are kept, and where (empty: none).
std::vector<int> DumpFrames(std::string* dir) {
  const char* d = std::getenv("JOLLOP_FRAME_DUMP");
  if (!d || !*d) return {};
  *dir = d;
  const char* at = std::getenv("JOLLOP_FRAME_DUMP_AT");
  std::vector<int> frames;
  for (const char* p = at && *at ? at : "570"; *p;) {
    char* end = nullptr;
    frames.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    if (end == p) break;
    p = *end == ',' ? end + 1 : end;
  }
  return frames;
}

struct Times {
  double mean = 0, p99 = 0, max = 0;
};

Times Summarise(std::vector<double> ms) {
  Times t;
  if (ms.empty()) return t;
  t.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  t.p99 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.99))];
  t.max = ms.back();
  return t;
}

// Particle items of `bursts` block bursts and the four boosters' effects over the board, as
// when a chain of boosters goes off.
void AddEffects(engine::DrawList& list, int bursts, float t) {
  const float cell = static_cast<float>(list.screenHeight) / 18;
  const float cx = static_cast<float>(list.screenWidth) / 2, cy = static_cast<float>(list.screenHeight) / 2;
  auto add = [&](const char* effect, float x, float y) {
    engine::DrawItem d;
    d.kind = engine::DrawItem::Kind::Particles;
    d.texture = effect;
    d.center = {cx + x * cell, cy + y * cell};
    d.size = {cell, cell};
    d.color = {1, 0.5f, 0.4f, 1};
    d.stateTime = t;
    list.items.push_back(d);
  };
  for (int i = 0; i < bursts; ++i) add("BlockBurst", static_cast<float>(i % 8 - 4), static_cast<float>(i / 8 - 4));
  add("HorizontalBomb", 0, 1);
  add("VerticalBomb", 1, 0);
  add("Dynamite", -2, -2);
  add("ColorBomb", 2, -1);
}

// Renders what the host built and then the extra effects on top (the worst-case rows).
class EffectsRenderer final : public engine::Renderer {
 public:
  EffectsRenderer(frontend::SdlRenderer& inner, int bursts) : inner_(inner), bursts_(bursts) {}
  void Render(const engine::DrawList& list) override {
    if (bursts_ == 0) return inner_.Render(list);
    copy_ = list;
    AddEffects(copy_, bursts_, 0.05f + 0.4f * static_cast<float>(frame_++ % 24) / 24.0f);
    inner_.Render(copy_);
  }
  void Prepare(const engine::DrawList& list) override { inner_.Prepare(list); }

 private:
  frontend::SdlRenderer& inner_;
  int bursts_;
  engine::DrawList copy_;
  int frame_ = 0;
};

void BM_LevelFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool accelerated = state.range(2) != 0;
  const int bursts = static_cast<int>(state.range(3));
  std::string error;
  Target target;
  if (!target.Open(w, h, accelerated, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("jollop-frame-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::vector<double> ms;
  double pictures = 0, picturesInFrame = 0, texts = 0, calls = 0;
  {
    app::DesktopServices services(dir.string(), "bench");
    frontend::SdlRenderer renderer(target.renderer());
    // As in the game's window: pictures after a name's first are drawn off the frame.
    renderer.textures().SetBackgroundDrawing(true);
    EffectsRenderer shown(renderer, bursts);
    app::SetTextMeasure([&renderer](const std::string& t, float size) { return renderer.MeasureText(t, size); });
    engine::Host host({w, h, JOLLOP_RESOURCE_DIR});
    host.renderer = &shown;
    app::GameOptions options;
    options.level = 1;
    options.levelGiven = true;
    options.mute = true;
    options.dataDir = dir.string();
    options.resourceDir = JOLLOP_RESOURCE_DIR;
    app::SetUpGame(host, options);
    // Shipped level 1 with room for every tap of the run: the board, colours and goals as
    // shipped, the move limit out of reach so the level is still being played at the end.
    board::Level level = board::LoadJsonFile<board::Level>(board::ResourceFilePath(JOLLOP_RESOURCE_DIR, "Levels/1"));
    level.limit = 100000;
    board::SelectedGameSetup().levelRecord = level;
    board::SelectedGameSetup().seed = 21;
    board::SelectedGameSetup().fixedSeed = true;

    const double dt = 1.0 / 60.0;
    auto frame = [&] {
      host.Frame(dt);
      target.Present();
    };
    // Start-up, the loading screen and the goals popup: until the board takes taps.
    for (int i = 0; i < 60 * 30; ++i) {
      board::GameScene* scene = board::GameScene::Instance();
      if (scene && scene->loaded() && scene->model().gameStarted && !scene->IsPopupOpen()) break;
      frame();
    }
    board::GameScene* scene = board::GameScene::Instance();
    if (!scene || !scene->loaded() || !scene->model().gameStarted) {
      state.SkipWithError("the board never started");
      return;
    }
    board::RandomBot bot(5);
    int popupOpenedAt = -1;
    const std::size_t picturesBefore = renderer.textures().drawCount(), textsBefore = renderer.text().renderCount();
    const std::size_t inFrameBefore = renderer.textures().drawnInFrame();
    std::string dumpDir;
    const std::vector<int> dumpAt = target.offscreen ? DumpFrames(&dumpDir) : std::vector<int>{};
    ms.reserve(kFrames);
    for (auto _ : state) {
      for (int f = 0; f < kFrames; ++f) {
        scene = board::GameScene::Instance();
        if (f % kPopupEvery == kPopupEvery / 2 && !scene->IsPopupOpen()) {
          scene->OnSettingsButtonPressed();
          popupOpenedAt = f;
        } else if (popupOpenedAt >= 0 && f == popupOpenedAt + kPopupFor) {
          if (scene->IsPopupOpen()) scene->OnSettingsButtonPressed();
          popupOpenedAt = -1;
        } else if (f % kTapEvery == 0 && !scene->IsPopupOpen()) {
          const int idx = bot.ChooseMove(scene->model());
          // Pressed and released within the frame, as the headless host taps.
          if (idx >= 0) {
            const engine::Vec2 p = scene->CellScreenPoint(idx);
            host.input().PressPointer(p);
            host.input().ReleasePointer(p);
          }
        }
        const auto begin = Clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        if (std::find(dumpAt.begin(), dumpAt.end(), f) != dumpAt.end()) {
          const std::string file = dumpDir + "/" + std::to_string(w) + "x" + std::to_string(h) + "-b" +
                                   std::to_string(bursts) + "-f" + std::to_string(f) + ".png";
          IMG_SavePNG(target.offscreen->surface(), file.c_str());
        }
        const frontend::SdlRenderer::Stats& drawn = renderer.lastFrame();
        calls += drawn.pictureDraws + drawn.particleDraws + drawn.textCopies;
      }
    }
    // What had to be made while playing: each is drawing the frame could not take from a cache.
    pictures = static_cast<double>(renderer.textures().drawCount() - picturesBefore);
    picturesInFrame = static_cast<double>(renderer.textures().drawnInFrame() - inFrameBefore);
    texts = static_cast<double>(renderer.text().renderCount() - textsBefore);
    host.renderer = nullptr;
    app::SetTextMeasure({});
    board::SelectedGameSetup() = board::GameSceneSetup{};
  }
  std::filesystem::remove_all(dir);
  const Times t = Summarise(ms);
  state.counters["mean_ms"] = t.mean;
  state.counters["p99_ms"] = t.p99;
  state.counters["max_ms"] = t.max;
  state.counters["frames"] = static_cast<double>(ms.size());
  state.counters["pictures_made"] = pictures;
  state.counters["pictures_in_frame"] = picturesInFrame;
  state.counters["texts_made"] = texts;
  if (accelerated) state.counters["draws_per_frame"] = ms.empty() ? 0 : calls / static_cast<double>(ms.size());
  state.SetLabel(target.driver);
}
BENCHMARK(BM_LevelFrame)
    ->ArgNames({"w", "h", "gpu", "bursts"})
    ->Args({540, 960, 0, 0})
    ->Args({1080, 1920, 0, 0})
    ->Args({1080, 1920, 0, 60})
    ->Args({540, 960, 1, 0})
    ->Args({1080, 1920, 1, 0})
    ->Args({1080, 1920, 1, 60})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
