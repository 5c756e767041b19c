// Start-up cost of the procedural assets: drawing the whole image catalogue at board size
// and synthesising the sounds.
#include <benchmark/benchmark.h>

#include "frontend/art/catalogue.h"
#include "frontend/audio_synth/catalogue.h"

namespace art = jollop::frontend::art;
namespace synth = jollop::frontend::synth;

// One iteration draws every catalogue image once, so the reported time is for the whole set;
// divide by the `images` counter for a mean per image.
static void BM_DrawWholeCatalogue(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (const art::ImageInfo& info : art::Catalogue()) benchmark::DoNotOptimize(art::Draw(info.name, size));
  }
  state.counters["images"] = static_cast<double>(art::Catalogue().size());
}
BENCHMARK(BM_DrawWholeCatalogue)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// A single picture at 128, the larger of the two catalogue sizes, so its time can be set against
// that row.
static void BM_DrawBlock(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(art::Draw("Game/Block4", 128));
}
BENCHMARK(BM_DrawBlock)->Unit(benchmark::kMillisecond);

static void BM_SynthesizeEffects(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& name : synth::SoundNames()) {
      // Music has its own benchmark below; timing it here too would blur the cost of the effects.
      // The match is by exact name.
      if (name != "Music") benchmark::DoNotOptimize(synth::Synthesize(name));
    }
  }
}
BENCHMARK(BM_SynthesizeEffects)->Unit(benchmark::kMillisecond);

static void BM_SynthesizeMusic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(synth::Synthesize("Music"));
}
BENCHMARK(BM_SynthesizeMusic)->Unit(benchmark::kMillisecond);
