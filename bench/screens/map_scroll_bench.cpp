// The level map while the player drags it, drawn by SDL's software renderer at 540x960:
// each iteration runs 600 frames of a steady drag (up the map, then back down) through the
// real touch routing, recycling the map's rows, and reports the frame times' median and
// 99th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "board/memory_preferences.h"
#include "engine/headless_host.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "platform/platform.h"
#include "progress/screens/game_screens.h"

namespace {

using namespace jollop;

void BM_LevelMapScrollFrames(benchmark::State& state) {
  constexpr int kW = 540, kH = 960, kFrames = 600;
  board::MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  prefs.SetInt("next_level", 40);
  prefs.SetInt("last_level", 1);
  auto target = frontend::OffscreenTarget::Create(kW, kH, nullptr);
  frontend::SdlRenderer renderer(target->renderer());
  engine::HeadlessHost h({kW, kH, JOLLOP_RESOURCE_DIR});
  h.host().renderer = &renderer;
  progress::RegisterGameScreens(h.host());
  h.host().LoadScene(progress::kLevelScene);
  h.StepFrames(10);
  std::vector<double> ms;
  ms.reserve(kFrames);
  std::vector<double> all;
  for (auto _ : state) {
    ms.clear();
    engine::Vec2 p{kW / 2.0f, kH * 0.3f};
    h.host().input().PressPointer(p);
    h.StepFrame();
    for (int f = 0; f < kFrames; ++f) {
      // Up the map (the finger moves down) for half the run, then back.
      p.y += f < kFrames / 2 ? -1.2f : 1.2f;
      p.y = std::clamp(p.y, 10.0f, kH - 10.0f);
      if (f % 150 == 0) {  // a new stroke from the middle keeps the finger on the screen
        h.host().input().ReleasePointer(p);
        h.StepFrame();
        p.y = f < kFrames / 2 ? kH * 0.8f : kH * 0.2f;
        h.host().input().PressPointer(p);
        h.StepFrame();
      }
      h.host().input().MovePointer(p);
      const auto t0 = std::chrono::steady_clock::now();
      h.StepFrame();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    h.host().input().ReleasePointer(p);
    h.StepFrame();
    all.insert(all.end(), ms.begin(), ms.end());
  }
  std::sort(all.begin(), all.end());
  auto at = [&all](double q) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * (all.size() - 1))]; };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["frames"] = static_cast<double>(all.size());
  h.host().renderer = nullptr;
  platform::SetCurrent({});
}
BENCHMARK(BM_LevelMapScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
