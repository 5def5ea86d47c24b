#include "app/cli/bench.h"

#include <chrono>
#include <cstdio>
#include <ostream>

#include "app/cli/setup.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/vehicles/proving_ground.h"

namespace farm::app {
namespace {

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

int benchPhysics(long long frames, std::ostream& out) {
  registerAllTypes();
  World w;
  MissionBenchScene scene = buildMissionBenchScene(w, 400);
  const double dt = 1.0 / 50;  // one step a frame
  for (int i = 0; i < 50; ++i) {  // settle and warm up
    moveMissionCars(scene, dt);
    w.runFrame(dt);
  }
  const auto t0 = Clock::now();
  for (long long i = 0; i < frames; ++i) {
    moveMissionCars(scene, dt);
    w.runFrame(dt);
  }
  const double perStep = microsSince(t0) / static_cast<double>(frames);
  out << "physics: mission-sized scene, 400 triggers: " << fixed(perStep, 1) << " us per frame of one step\n";
  return 0;
}

int benchFrame(const Options& o, std::ostream& out, std::ostream& err) {
  GameSetup game;
  Options quiet = o;
  quiet.headless = true;
  if (!game.open(quiet, err)) return 1;
  World& w = game.world();
  const int first = o.level ? *o.level + 3 : 0;
  if (!w.loadSceneNow(first)) {
    err << "farm: scene " << first << " did not load\n";
    return 1;
  }
  const long long frames = o.frames.value_or(3600);
  const auto t0 = Clock::now();
  for (long long i = 0; i < frames; ++i) w.runFrame(1.0 / 60);
  const double perFrame = microsSince(t0) / static_cast<double>(frames);
  out << "frame: scene " << first << ", " << frames << " headless frames: " << fixed(perFrame, 1) << " us per frame\n";
  return 0;
}

}  // namespace farm::app
