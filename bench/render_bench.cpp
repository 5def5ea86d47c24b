// The GL renderer on the render bench scene (300 meshes, a driving tractor followed by the
// camera, shadowed sun, fog, 40 UI images)
// at 1280 x 720, offscreen, one frame per iteration, by quality: 0 low, 1 default, 2 high.
// Run from a release build; LP_NUM_THREADS sets the software renderer's threads.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/render_scene.h"
#include "engine/core/world.h"
#include "engine/gl/gl_collect.h"
#include "engine/gl/gl_device.h"
#include "engine/gl/gl_renderer.h"
#include "engine/platform/desktop.h"
#include "engine/platform/egl_offscreen.h"

namespace {

void BM_RenderBenchScene(benchmark::State& state) {
  std::string error;
  auto context = farm::desktop::OffscreenContext::create(error);
  if (!context) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  farm::World world;
  farm::desktop::buildRenderBenchScene(world);
  world.screen() = {1280, 720};
  farm::gl::Framebuffer target;
  target.ensure(1280, 720);
  auto& renderer = world.add(std::make_unique<farm::gl::GlRenderer>());
  farm::gl::installCollectors(renderer);
  if (!renderer.init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  farm::gl::RenderSettings s;
  switch (state.range(0)) {
    case 0:
      s.shadows = false;
      s.sceneScale = 0.5f;
      s.vertexLighting = true;
      s.detail = 0.5f;
      break;
    case 2:
      s.shadowMapSize = 2048;
      s.shadowDistance = 50;
      s.softShadows = true;
      break;
    default: break;
  }
  renderer.setSettings(s);
  renderer.setTarget(target.id(), 1280, 720);
  for (int i = 0; i < 5; ++i) world.runFrame(1.0 / 60);  // uploads and shader warm-up
  glFinish();
  for (auto _ : state) {
    world.runFrame(1.0 / 60);
    glFinish();
  }
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["triangles"] = renderer.stats().triangles;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  renderer.shutdown();
}
BENCHMARK(BM_RenderBenchScene)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
