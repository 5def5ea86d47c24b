// The progress store's cost to a frame: the per-frame write plus tick, one flush, one open.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace {
namespace fs = std::filesystem;

class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = (fs::temp_directory_path() / "farm-prefs-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path file() const { return path_ / "progress.sqlite"; }

 private:
  fs::path path_;
};

// The game's keys with typical values.
void fillLikeTheGame(farm::PrefStore& s) {
  s.setInt("levels", 4);
  s.setInt("level", 6);
  s.setInt("Score", 3000);
  s.setInt("Seconds", 87);
  s.setInt("myCar", 1);
  for (int i = 0; i < 5; ++i) s.setInt("Car" + std::to_string(i), 1);
  s.setString("GunName", "Tractor");
  s.setInt("Gun Pass", 1);
  s.setInt("tg", 0);
  s.setInt("tg1", 1);
}

// What the mission timer and the frame loop cost each frame: one write, one tick. The
// once-a-second flush is included at its real share, since iterations run on wall time.
void BM_PrefsWriteAndTickPerFrame(benchmark::State& state) {
  BenchDir dir;
  auto store = farm::PrefStore::open(dir.file());
  fillLikeTheGame(*store);
  store->flush();
  int frame = 0;
  for (auto _ : state) {
    store->setInt("Seconds", frame++ / 60);
    store->tick();
  }
}
BENCHMARK(BM_PrefsWriteAndTickPerFrame);

// One flush of every key: the worst a tick, a scene load or quitting pays.
void BM_PrefsFlushAllKeys(benchmark::State& state) {
  BenchDir dir;
  auto store = farm::PrefStore::open(dir.file());
  int round = 0;
  for (auto _ : state) {
    fillLikeTheGame(*store);
    store->setInt("Score", ++round);
    for (int i = 0; i < 5; ++i) store->setInt("Car" + std::to_string(i), round);
    store->setInt("levels", round);
    store->flush();
  }
}
BENCHMARK(BM_PrefsFlushAllKeys);

// Opening at start-up, integrity check included.
void BM_PrefsOpen(benchmark::State& state) {
  BenchDir dir;
  fillLikeTheGame(*farm::PrefStore::open(dir.file()));
  for (auto _ : state) benchmark::DoNotOptimize(farm::PrefStore::open(dir.file()));
}
BENCHMARK(BM_PrefsOpen);

}  // namespace
