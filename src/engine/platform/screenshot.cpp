#include "engine/platform/screenshot.h"

#include <stb_image_write.h>

#include <system_error>

namespace farm::desktop {

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    error = "screenshot " + file.string() + ": " + std::to_string(rgba.size()) + " bytes do not make a " + std::to_string(width) +
            " x " + std::to_string(height) + " RGBA image";
    return false;
  }
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  // One fixed filter instead of trying all five per row: about 2.5 times faster, a little larger.
  stbi_write_force_png_filter = 1;
  if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write screenshot " + file.string();
    return false;
  }
  return true;
}

}  // namespace farm::desktop
