// Sprite assets (resource kind "sprite"): a region of a texture drawn by UI images.
// Sizes are pixels. Loaded through Resources: the same path gives the same object, so game
// code may compare sprites by identity.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/ui/texture.h"

namespace farm::ui {

class Sprite : public Asset {
 public:
  static constexpr const char* kAssetKind = "sprite";
  Sprite(int w, int h) : width(w), height(h) {}
  Vec2 size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
  int width = 0;
  int height = 0;
  std::shared_ptr<Texture> texture;  // may be empty when headless
  Rect region;                       // pixels of `texture` the sprite covers
};

}  // namespace farm::ui
