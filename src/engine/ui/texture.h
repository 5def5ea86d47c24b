// Texture assets (resource kind "texture"): a picture's size in pixels and, where the
// presentation layer drew it, its RGBA8 pixels. Headless runs keep sizes only.
// Loaded through Resources, so one path is one object; owned by shared pointers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/resources.h"

namespace farm::ui {

class Texture : public Asset {
 public:
  static constexpr const char* kAssetKind = "texture";
  Texture(int w, int h) : width(w), height(h) {}
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4, rows bottom up; empty when headless
};

}  // namespace farm::ui
