// PNG files of rendered frames. Pixels are RGBA8, rows top down; sizes in pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace farm::desktop {

// Writes `rgba` (width * height * 4 bytes) as a PNG; false with the reason in `error`.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace farm::desktop
