// Reading a whole file of outside input (scenes, templates, the build order, input scripts,
// settings, ad ids) with a bound: a device, a FIFO or a folder given where a file belongs is
// refused rather than read forever, and so is anything far larger than a real file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace farm {

inline constexpr std::uintmax_t kMaxInputFileBytes = 64u << 20;

// The file's bytes; nullopt with `why` ("does not exist", "is not a regular file", "is
// larger than 64 MB", or the system's reason), which the caller puts after the file's name.
std::optional<std::string> readInputFile(const std::filesystem::path& file, std::string& why);

// Replaces `file` with `bytes` so that a crash or a power cut leaves the old file or the new
// one, never a torn one: a temporary beside it, flushed to disk, renamed over it, and the
// folder flushed so the rename itself lasts. False, with `why`, when any step failed (the
// old file is then untouched and the temporary removed).
bool replaceFileDurably(const std::filesystem::path& file, const std::string& bytes, std::string& why);

}  // namespace farm
