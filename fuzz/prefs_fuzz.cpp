// The store file: a damaged file opens as a fresh store (the old one set aside) or opens fine;
// either way the store works afterwards.
//
// Each run rewrites the file in the fuzzers' work folder (a tmpfs where there is one).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/prefs/pref_store.h"
#include "work_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = farm::fuzz::workDir("prefs");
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
    if (store->inMemory()) {  // damage is set aside, never a lost store
      std::fprintf(stderr, "prefs fuzz: the store fell back to memory: %s\n", store->status().why.c_str());
      __builtin_trap();
    }
    (void)store->getInt("levels", 1);
    (void)store->getString("GunName");
    (void)store->toJson();
    store->setInt("Score", 1000);
    store->save();
    if (store->getInt("Score") != 1000 || store->dirtyCount() != 0) __builtin_trap();
  }
  return 0;
}
