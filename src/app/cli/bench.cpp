#include "app/cli/bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ads/adstest.h"
#include "app/cli/setup.h"
#include "bench/plain_copy.h"
#include "bench/proving_ground.h"
#include "drivers/autoplay.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"

namespace farm::app {
namespace {

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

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
  // Settle, then run until a browser has swapped its quick first compile of the wasm for the
  // optimised one (about 3000 frames on this machine): until then a step costs 2-5 times as
  // much, and a short run measured mostly that. The desktop runs the same frames.
  for (int i = 0; i < 6000; ++i) {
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

namespace {

struct FrameFigures {
  bool loaded = false;
  bool hasDriver = false;
  long long frames = 0;
  int result = 0;
  double perFrame = 0;       // us
  double perStep = 0;        // us, plain Bullet
  double enginePerStep = 0;  // us, the engine's physics step from the same state, side by side
  double stepsPerFrame = 0;
  int bodies = 0, colliders = 0, triggers = 0, wheels = 0;
  double ratio() const { return stepsPerFrame > 0 && perStep > 0 ? perFrame / (stepsPerFrame * perStep) : 0; }
  double stepRatio() const { return perStep > 0 ? enginePerStep / perStep : 0; }
};

// The drive is over: no wheel drives any more, as none does in the plain copy.
void releaseWheels(GameObject& o) {
  for (WheelCollider* wc : o.getComponents<WheelCollider>()) wc->motorTorque = 0;
  for (Transform* child : o.transform().children()) releaseWheels(child->gameObject());
}

// Level `level` as its driver plays it, to its result (or `limit` frames); only the frames
// count. Then the same bodies, colliders and triggers as they stand at the end, in plain Bullet,
// stepped in turn with the engine's own physics step from that state: the drive's frames
// move, the end state mostly rests, so only the side-by-side steps compare like with like.
FrameFigures measureFrame(const Options& o, int level, long long limit, std::ostream& err) {
  FrameFigures f;
  GameSetup game;
  Options quiet = o;
  quiet.headless = true;
  if (!game.open(quiet, err)) return f;
  World& w = game.world();
  if (!w.loadSceneNow(level + 3)) {
    err << "farm: scene " << level + 3 << " did not load\n";
    return f;
  }
  f.loaded = true;
  if (!game::adstest::Instance()) game::createAdFacade(w);
  std::unique_ptr<drivers::LevelDriver> driver = drivers::driverFor(level);
  f.hasDriver = driver != nullptr;
  const double startTime = w.time().timeSinceLevelLoadAsDouble();
  double spent = 0;
  while (f.frames < limit && f.result == 0) {
    if (driver) driver->step(w);
    const auto t0 = Clock::now();
    w.runFrame(1.0 / 60);
    spent += microsSince(t0);
    ++f.frames;
    f.result = drivers::shownResult(w);
  }
  f.perFrame = spent / static_cast<double>(f.frames);
  f.stepsPerFrame = (w.time().timeSinceLevelLoadAsDouble() - startTime) / Time::kFixedDeltaTime / static_cast<double>(f.frames);
  PlainCopy plain(w);
  for (GameObject* root : w.rootObjects()) releaseWheels(*root);
  Physics& physics = Physics::of(w);
  const float dt = static_cast<float>(Time::kFixedDeltaTime);
  for (int i = 0; i < 100; ++i) {
    physics.physicsStep(w, dt);
    plain.step();
  }
  const int steps = 3000;
  double engineSpent = 0, plainSpent = 0;
  for (int i = 0; i < steps; ++i) {
    const auto t1 = Clock::now();
    physics.physicsStep(w, dt);
    const auto t2 = Clock::now();
    plain.step();
    engineSpent += std::chrono::duration<double, std::micro>(t2 - t1).count();
    plainSpent += microsSince(t2);
  }
  f.perStep = plainSpent / steps;
  f.enginePerStep = engineSpent / steps;
  f.bodies = plain.bodies();
  f.colliders = plain.colliders();
  f.triggers = plain.triggers();
  f.wheels = plain.wheels();
  return f;
}

struct RenderFigures {
  double average = 0, slowest = 0;  // frames per second; 0 when the run failed
};

// A render bench of the scripted drive in a child farm, so that each run starts the software
// renderer afresh with its own thread count (LP_NUM_THREADS is read once, at load).
RenderFigures renderInChild(const Options& o, int level, long long frames, const char* quality, const char* threads) {
  RenderFigures r;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return r;
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("farm-bench-" + std::to_string(::getpid()) + ".txt");
  std::vector<std::string> args = {
      self.string(),         "--bench",    "render",   "--level",
      std::to_string(level), "--autoplay", "--frames", std::to_string(frames),
      "--quality",           quality,      "--size",   std::to_string(o.width) + "x" + std::to_string(o.height)};
  if (o.dataDir) args.insert(args.end(), {"--data-dir", o.dataDir->string()});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("LP_NUM_THREADS=", 0) != 0) env.emplace_back(*e);
  if (threads) env.push_back(std::string("LP_NUM_THREADS=") + threads);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return r;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    double v = 0;
    if (std::sscanf(line.c_str(), "  %lf frames per second,", &v) == 1) r.average = v;
    if (std::sscanf(line.c_str(), "  slowest 60 frames in a row: %lf", &v) == 1) r.slowest = v;
  }
  std::filesystem::remove(log, ec);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r = {};
  return r;
}

std::string fps(double v) { return v > 0 ? fixed(v, 0) : std::string("-"); }

}  // namespace

int benchFrame(const Options& o, std::ostream& out, std::ostream& err) {
  const int level = o.level.value_or(0);
  const FrameFigures f = measureFrame(o, level, o.frames.value_or(120 * 60 * 20), err);
  if (!f.loaded) return 1;
  out << "frame: level " << level << " (build index " << level + 3 << "), " << (f.hasDriver ? "scripted driver" : "no driver")
      << ", " << f.frames << " headless frames to "
      << (f.result == 1 ? "completion"
          : f.result    ? "result " + std::to_string(f.result)
                        : "the frame limit")
      << ": " << fixed(f.perFrame, 1) << " us per frame\n";
  out << "plain Bullet step of the scene (" << f.bodies << " bodies, " << f.colliders << " colliders, " << f.triggers
      << " triggers, " << f.wheels << " wheel rays): " << fixed(f.perStep, 1) << " us\n";
  out << "ratio frame / (" << fixed(f.stepsPerFrame, 3) << " steps per frame x plain step): " << fixed(f.ratio(), 2) << "\n";
  out << "engine step from the same state: " << fixed(f.enginePerStep, 1) << " us, ratio to the plain step "
      << fixed(f.stepRatio(), 2) << "\n";
  return f.result == 1 || !f.hasDriver ? 0 : 1;
}

int benchLevels(const Options& o, std::ostream& out, std::ostream& err) {
  out << "level  frames  frame us  ratio  step ratio | default fps avg  slowest s | low, 2 threads avg  slowest s\n";
  int code = 0;
  for (int level = 0; level < 10; ++level) {
    if (o.level && *o.level != level) continue;
    if (!drivers::driverFor(level)) continue;
    std::ostringstream quiet;
    const FrameFigures f = measureFrame(o, level, o.frames.value_or(120 * 60 * 20), quiet);
    if (!f.loaded || f.result != 1) {
      out << level << "      the scripted drive did not complete (result " << f.result << ")\n";
      code = 1;
      continue;
    }
    // The render runs drive the same frames: the drive is the same at the fixed frame time.
    const RenderFigures def = renderInChild(o, level, f.frames, "default", nullptr);
    const RenderFigures low = renderInChild(o, level, f.frames, "low", "2");
    char row[192];
    std::snprintf(row, sizeof row, "%-6d %-7lld %-9s %-6s %-10s | %-15s %-9s | %-18s %s", level, f.frames,
                  fixed(f.perFrame, 1).c_str(), fixed(f.ratio(), 2).c_str(), fixed(f.stepRatio(), 2).c_str(),
                  fps(def.average).c_str(), fps(def.slowest).c_str(), fps(low.average).c_str(), fps(low.slowest).c_str());
    out << row << std::endl;
    if (def.average <= 0 || low.average <= 0) code = 1;
  }
  (void)err;
  return code;
}

}  // namespace farm::app
