// The fuzzers' work folder: a tmpfs where there is one, since the store and the settings sync
// each save, which on a disk would cap a fuzzer at a few dozen runs a second. Made once per
// process (quietening the log, which would drown the fuzzer's own output) and removed at exit.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/log.h"

namespace farm::fuzz {

inline const std::filesystem::path& workDir(const std::string& name) {
  static const std::filesystem::path dir = [&] {
    Log::setQuiet(true);
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base =
        std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path();
    auto d = base / ("farm-" + name + "-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  return dir;
}

}  // namespace farm::fuzz
