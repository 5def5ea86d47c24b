// The settings file: whatever it holds, loading gives values in range, and what is saved
// loads back the same.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/prefs/settings.h"
#include "work_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = farm::fuzz::workDir("settings");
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
