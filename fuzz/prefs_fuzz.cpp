// The store file: a damaged file opens as a fresh store (the old one set aside) or opens fine;
// either way the store works afterwards.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir = [] {
    farm::Log::setQuiet(true);
    auto d = std::filesystem::temp_directory_path() / ("farm-prefs-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto file = dir / "progress.sqlite";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    auto store = farm::PrefStore::open(file);
    (void)store->getInt("levels", 1);
    (void)store->toJson();
    store->setInt("Score", 1000);
    store->save();
    if (store->getInt("Score") != 1000) __builtin_trap();
  }
  return 0;
}
