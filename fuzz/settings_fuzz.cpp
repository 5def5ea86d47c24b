// The settings file: whatever it holds, loading gives values in range, and what is saved
// loads back the same.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/prefs/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A tmpfs where there is one: each save syncs the file and its folder, which on a disk
  // would cap the fuzzer at a few dozen runs a second.
  static const std::filesystem::path dir = [] {
    farm::Log::setQuiet(true);
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base =
        std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path();
    auto d = base / ("farm-settings-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  const auto file = dir / "settings.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const farm::Settings s = farm::loadSettings(file);
  if (!(s.masterVolume >= 0 && s.masterVolume <= 1)) __builtin_trap();
  if (s.width < 16 || s.width > 16384 || s.height < 16 || s.height > 16384) __builtin_trap();
  if (!farm::saveSettings(file, s)) __builtin_trap();
  if (!(farm::loadSettings(file) == s)) __builtin_trap();
  return 0;
}
