// Made assets are drawn and synthesised on first load, inside a scene load: keep that cheap.
#include <benchmark/benchmark.h>

#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/render/mesh.h"

namespace {

// One iteration draws the whole set, so the reported time is the sum over the pictures, not a
// mean. DoNotOptimize keeps the compiler from dropping results nobody reads.
void BM_DrawEveryPicture(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& p : farm::madePictures()) benchmark::DoNotOptimize(farm::drawPicture(p.path));
}
BENCHMARK(BM_DrawEveryPicture)->Unit(benchmark::kMillisecond);

void BM_SynthesizeEverySound(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& s : farm::madeSounds()) benchmark::DoNotOptimize(farm::synthesizeClip(s.path));
}
BENCHMARK(BM_SynthesizeEverySound)->Unit(benchmark::kMillisecond);

// Times one picture by itself, since a change in its cost could vanish in the total of
// BM_DrawEveryPicture.
void BM_SteeringWheel(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(farm::drawPicture("steering"));
}
BENCHMARK(BM_SteeringWheel)->Unit(benchmark::kMicrosecond);

void BM_MakeEveryPrimitive(benchmark::State& state) {
  // Walks the enum by value from 0 up to and including Plane; a shape numbered after Plane would
  // not be timed.
  for (auto _ : state)
    for (int s = 0; s <= static_cast<int>(farm::PrimitiveShape::Plane); ++s)
      benchmark::DoNotOptimize(farm::makePrimitive(static_cast<farm::PrimitiveShape>(s)));
}
BENCHMARK(BM_MakeEveryPrimitive)->Unit(benchmark::kMicrosecond);

}  // namespace
