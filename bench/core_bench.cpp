// Frame overhead of the core and the cost of indexed lookups.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace {

class Spinner : public farm::Behaviour {
 public:
  void update() override { transform().setLocalPosition(transform().localPosition() + farm::Vec3(0, 0, 0.01f)); }
};

// 10,000 objects, 100 of them with a behaviour: one headless frame.
void BM_FrameWithTenThousandObjects(benchmark::State& state) {
  farm::World world;
  for (int i = 0; i < 10000; ++i) {
    auto& o = world.createObject("Object " + std::to_string(i));
    if (i % 100 == 0) o.addComponent<Spinner>();
  }
  world.runFrame(1.0 / 60);
  for (auto _ : state) world.runFrame(1.0 / 60);
}
BENCHMARK(BM_FrameWithTenThousandObjects);

// findAllWithTag on a scene of 10,000 objects, of which state.range(0) carry the tag.
void BM_FindAllWithTag(benchmark::State& state) {
  farm::World world;
  const int tagged = static_cast<int>(state.range(0));
  for (int i = 0; i < 10000; ++i) {
    auto& o = world.createObject("O");
    if (i < tagged) o.setTag("maize");
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.findAllWithTag("maize"));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindAllWithTag)->Arg(10)->Arg(10000);

void BM_FindWithTagInLargeScene(benchmark::State& state) {
  farm::World world;
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i) world.createObject("O");
  world.createObject("Main Camera").setTag("MainCamera");
  for (auto _ : state) benchmark::DoNotOptimize(world.findWithTag("MainCamera"));
}
BENCHMARK(BM_FindWithTagInLargeScene)->Arg(100)->Arg(10000);

}  // namespace
