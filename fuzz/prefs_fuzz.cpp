// The store file: a damaged file opens as a fresh store (the old one set aside) or opens fine;
// either way the store works afterwards.
//
// Each run rewrites the file in a tmpfs folder where there is one: on a disk, the store's
// syncs would cap the fuzzer at a few dozen runs a second.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace {

std::filesystem::path workDir() {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  const auto base =
      std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path();
  auto d = base / ("farm-prefs-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir = [] {
    farm::Log::setQuiet(true);
    return workDir();
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  // Only what a run leaves behind: the store, its WAL and index, and set-aside copies.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
  const auto file = dir / "progress.sqlite";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    auto store = farm::PrefStore::open(file);
    if (store->inMemory()) __builtin_trap();  // damage is set aside, never a lost store
    (void)store->getInt("levels", 1);
    (void)store->getString("GunName");
    (void)store->toJson();
    store->setInt("Score", 1000);
    store->save();
    if (store->getInt("Score") != 1000 || store->dirtyCount() != 0) __builtin_trap();
  }
  return 0;
}
