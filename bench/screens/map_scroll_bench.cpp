// The level map while the player drags it, and start-up to the home screen.
//
// The level map while the player drags it, drawn by SDL's software renderer at 540x960:
// each iteration runs 600 frames of a steady drag (up the map, then back down) through the
// real touch routing, recycling the map's rows, and reports the frame times' median and
// 99th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "game/game_options.h"
#include "game/game_setup.h"
#include "board/bots/memory_preferences.h"
#include "platform/stand_ins/memory_file_store.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "platform/platform.h"
#include "progress/scenes/game_screens.h"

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
  engine::Node* content = h.host().Find("LevelCanvas/Map/Content");
  float lowest = 1e9f, highest = -1e9f;
  for (auto _ : state) {
    ms.clear();
    engine::Vec2 p{kW / 2.0f, kH * 0.3f};
    h.host().input().PressPointer(p);
    h.StepFrame();
    for (int f = 0; f < kFrames; ++f) {
      // Up the map (the finger moves down) for half the run, then back.
      p.y += f < kFrames / 2 ? -6.0f : 6.0f;
      p.y = std::clamp(p.y, 10.0f, kH - 10.0f);
      if (f % 100 == 0) {  // a new stroke keeps the finger on the screen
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
      if (content) {
        lowest = std::min(lowest, content->rect().anchoredPosition.y);
        highest = std::max(highest, content->rect().anchoredPosition.y);
      }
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
  state.counters["scrolled_px"] = highest - lowest;  // how far the map really moved
  h.host().renderer = nullptr;
  platform::SetCurrent({});
}
BENCHMARK(BM_LevelMapScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

// Start-up as the game runs it (the first scene, tables and saves, the server clock with no
// network, the services' stand-ins, the texts) up to the first drawn frame of the home
// screen, with the software renderer drawing every frame at 540x960. "frames" is how many
// frames that took (at 60 per second on a phone), the time is the work they cost here.
void BM_StartUpToFirstHomeFrame(benchmark::State& state) {
  constexpr int kW = 540, kH = 960;
  auto target = frontend::OffscreenTarget::Create(kW, kH, nullptr);
  frontend::SdlRenderer renderer(target->renderer());
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    board::MemoryPreferences prefs;
    platform::sim::MemoryFileStore files;
    platform::Services services;
    services.prefs = &prefs;
    services.files = &files;
    platform::SetCurrent(services);
    state.ResumeTiming();
    {
      engine::HeadlessHost h({kW, kH, JOLLOP_RESOURCE_DIR});
      h.host().renderer = &renderer;
      app::GameOptions options;
      options.resourceDir = JOLLOP_RESOURCE_DIR;
      app::SetUpGame(h.host(), options);
      frames = 0;
      while (h.host().activeScene().name() != "HomeScene" && frames < 2000) {
        h.StepFrame();
        ++frames;
      }
      h.StepFrame();  // the home screen's first frame
      ++frames;
      h.host().renderer = nullptr;
    }
    platform::SetCurrent({});
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_StartUpToFirstHomeFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
