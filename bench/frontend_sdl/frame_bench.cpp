// One frame of the 9x9 demo board on SDL's software renderer (the slowest path the game
// can take), with a dozen block bursts, a line bomb beam, a dynamite blast and a colour
// bomb all running. The "fps" counter is the frame rate the renderer alone allows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/game_setup.h"
#include "engine/headless_host.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/sdl_renderer.h"

namespace {

using namespace jollop;

struct Board {
  std::unique_ptr<frontend::OffscreenTarget> target;
  std::unique_ptr<frontend::SdlRenderer> renderer;
  std::unique_ptr<engine::HeadlessHost> headless;
  engine::DrawList list;

  Board(int w, int h, bool effects) {
    target = frontend::OffscreenTarget::Create(w, h, nullptr);
    renderer = std::make_unique<frontend::SdlRenderer>(target->renderer());
    headless = std::make_unique<engine::HeadlessHost>(engine::HostOptions{w, h, ""});
    app::SetUpGame(headless->host(), app::GameOptions{});
    headless->StepFrame();
    list = headless->host().BuildDrawList();
    if (!effects) return;
    const float cell = static_cast<float>(h) / 18;
    auto add = [&](const char* effect, float x, float y, float t) {
      engine::DrawItem d;
      d.kind = engine::DrawItem::Kind::Particles;
      d.texture = effect;
      d.center = {static_cast<float>(w) / 2 + x * cell, static_cast<float>(h) / 2 + y * cell};
      d.size = {cell, cell};
      d.color = {1, 0.5f, 0.4f, 1};
      d.stateTime = t;
      list.items.push_back(d);
    };
    for (int i = 0; i < 12; ++i) add("BlockBurst", static_cast<float>(i % 4 - 2), static_cast<float>(i / 4 - 1), 0.15f);
    add("IceBreak", 1, 2, 0.2f);
    add("HorizontalBomb", 0, 1, 0.2f);
    add("Dynamite", -2, -2, 0.2f);
    add("ColorBomb", 2, -1, 0.3f);
  }
};

void BM_RenderBoardFrame(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
  board.renderer->Render(board.list);  // textures and texts are made on the first frame
  for (auto _ : state) board.renderer->Render(board.list);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["items"] = static_cast<double>(board.list.items.size());
}
BENCHMARK(BM_RenderBoardFrame)
    ->ArgNames({"w", "h", "effects"})
    ->Args({540, 960, 0})
    ->Args({540, 960, 1})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 1})
    ->Unit(benchmark::kMillisecond);

// One effect alone, drawn 8 times a frame at 1080x1920, to see what each costs.
void BM_RenderEffect(benchmark::State& state) {
  static const char* const kEffects[] = {"BlockBurst", "IceBreak", "HorizontalBomb", "Dynamite", "ColorBomb", "Spawn"};
  const char* effect = kEffects[state.range(0)];
  auto target = frontend::OffscreenTarget::Create(1080, 1920, nullptr);
  frontend::SdlRenderer renderer(target->renderer());
  engine::DrawList list;
  list.screenWidth = 1080;
  list.screenHeight = 1920;
  for (int i = 0; i < 8; ++i) {
    engine::DrawItem d;
    d.kind = engine::DrawItem::Kind::Particles;
    d.texture = effect;
    d.center = {200.0f + 100 * i, 300.0f + 150 * i};
    d.size = {107, 107};
    d.color = {1, 0.5f, 0.4f, 1};
    d.stateTime = 0.2f;
    list.items.push_back(d);
  }
  renderer.Render(list);
  for (auto _ : state) renderer.Render(list);
  state.SetLabel(effect);
}
BENCHMARK(BM_RenderEffect)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The whole frame: the engine's update and draw list plus rendering.
void BM_HostFrameWithRenderer(benchmark::State& state) {
  Board board(540, 960, false);
  board.headless->host().renderer = board.renderer.get();
  board.headless->StepFrame();
  for (auto _ : state) board.headless->StepFrame();
  board.headless->host().renderer = nullptr;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostFrameWithRenderer)->Unit(benchmark::kMillisecond);

}  // namespace
