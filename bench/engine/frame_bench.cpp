// Cost of one frame of the headless host with N active nodes, each carrying a sprite and a
// component that updates every frame (and, for a tenth of them, a running routine and tween).
#include <benchmark/benchmark.h>

#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/render/sprite.h"
#include "engine/anim/tween.h"

namespace {
using namespace jollop::engine;

class Spinner : public Component {
 protected:
  void OnUpdate() override { node().set_localRotation(node().localRotation() + 1); }
};

Routine Pulse(Node& n) {
  for (;;) {
    co_await Wait(0.25);
    n.set_localScale({1.1f, 1.1f, 1});
    co_await NextFrame();
    n.set_localScale({1, 1, 1});
  }
}

void BM_HeadlessFrame(benchmark::State& state) {
  HeadlessHost h;
  const int count = static_cast<int>(state.range(0));
  Node& board = h.host().CreateNode("Board");
  for (int i = 0; i < count; ++i) {
    Node& n = board.CreateChild("piece");
    n.set_localPosition({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
    n.AddComponent<SpriteRenderer>().sprite = "Game/Block1";
    auto& s = n.AddComponent<Spinner>();
    if (i % 10 == 0) {
      s.StartRoutine(Pulse(n));
      h.host().tweens().MoveLocal(n, {0, -5, 0}, 1000)->SetLoops(-1, true);
    }
  }
  h.StepFrame();
  for (auto _ : state) h.StepFrame();
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["nodes"] = count;
}
BENCHMARK(BM_HeadlessFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
