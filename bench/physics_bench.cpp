// Physics step of a mission-sized scene (tractor with trailer, 20 bales, 6 kinematic cars,
// N triggers, 20k-triangle ground): the engine's frame against the same scene in plain
// Bullet. The ratio is reported as the counter "engine_over_plain" of the engine runs.
// Both sides: the same trigger grid, one 0.02 s step per frame, Bullet's default solver;
// "touching" and "touching_plain" count the trigger overlaps each side sees.
// Wall times swing on a loaded machine; instruction counts do not. The timed work of the
// engine runs sits in timedEngineFrame and timedPlainStep (only called there), so
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*timedEngineFrame*'
//     --toggle-collect='*timedPlainStep*' farm_bench --benchmark_filter=Counted/400
// counts the two sides alone over the same 500 steps: callgrind_annotate --inclusive=yes
// gives each one's total.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/proving_ground.h"
#include "bench/reference_scene.h"
#include "engine/physics/physics.h"

namespace farm {
namespace {

void BM_PhysicsStepPlainBullet(benchmark::State& state) {
  PlainBulletScene plain(static_cast<int>(state.range(0)));
  for (int i = 0; i < 100; ++i) plain.step();
  for (auto _ : state) plain.step();
  state.counters["touching"] = static_cast<double>(plain.touchingTriggerPairs());
}
BENCHMARK(BM_PhysicsStepPlainBullet)->Arg(0)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The engine alone, as the plain scene runs alone above: the absolute cost of a step
// without the other scene sharing the caches.
void BM_PhysicsStepEngineAlone(benchmark::State& state) {
  World w;
  MissionBenchScene scene = buildMissionBenchScene(w, static_cast<int>(state.range(0)));
  for (int i = 0; i < 100; ++i) {
    moveMissionCars(scene, 0.02);
    w.runFrame(0.02);
  }
  for (auto _ : state) {
    moveMissionCars(scene, 0.02);
    w.runFrame(0.02);
  }
  state.counters["touching"] = static_cast<double>(Physics::of(w).touchingTriggerPairs());
}
BENCHMARK(BM_PhysicsStepEngineAlone)->Arg(0)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);

[[gnu::noinline]] void timedEngineFrame(World& w, MissionBenchScene& scene) {
  moveMissionCars(scene, 0.02);
  w.runFrame(0.02);
}
[[gnu::noinline]] void timedPlainStep(PlainBulletScene& plain) { plain.step(); }

// One frame of the engine holding exactly one physics step. The plain scene is stepped in
// the same loop (untimed by the framework, timed apart) so the ratio sees the same machine.
void BM_PhysicsStepEngine(benchmark::State& state) {
  const int triggers = static_cast<int>(state.range(0));
  World w;
  MissionBenchScene scene = buildMissionBenchScene(w, triggers);
  PlainBulletScene plain(triggers);
  for (int i = 0; i < 100; ++i) {
    moveMissionCars(scene, 0.02);
    w.runFrame(0.02);
    plain.step();
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration engineTime{}, plainTime{};
  const long long before = Physics::of(w).stepCount();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    timedEngineFrame(w, scene);
    const auto t1 = Clock::now();
    state.PauseTiming();
    timedPlainStep(plain);
    plainTime += Clock::now() - t1;
    state.ResumeTiming();
    engineTime += t1 - t0;
  }
  const double steps = static_cast<double>(Physics::of(w).stepCount() - before);
  const double n = static_cast<double>(state.iterations());
  const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / n;
  const double engineUs = std::chrono::duration<double, std::micro>(engineTime).count() / n;
  state.counters["steps_per_frame"] = steps / n;
  state.counters["plain_us"] = plainUs;
  state.counters["engine_us"] = engineUs;
  state.counters["engine_over_plain"] = engineUs / plainUs;
  // Same placement: both sides see the same trigger overlaps.
  state.counters["touching"] = static_cast<double>(Physics::of(w).touchingTriggerPairs());
  state.counters["touching_plain"] = static_cast<double>(plain.touchingTriggerPairs());
}
BENCHMARK(BM_PhysicsStepEngine)->Arg(0)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);
// The same with a fixed step count, so instruction counts repeat from run to run.
BENCHMARK(BM_PhysicsStepEngine)
    ->Name("BM_PhysicsStepCounted")
    ->Arg(0)
    ->Arg(400)
    ->Arg(4000)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace farm
