/*
 * Connects asset paths to the code that builds the assets, by giving Resources a factory for each
 * kind. Texture requests run drawPicture and fall back to a generated checker, so that factory
 * does not return null. Sprite requests go back through Resources for their texture, so a sprite
 * and its texture share one set of pixels. The render module adds its own kinds last.
 */
#include "engine/assets/assets.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/texture.h"

namespace farm {
namespace {

std::shared_ptr<ui::Texture> toTexture(Picture p) {
  auto t = std::make_shared<ui::Texture>(p.width, p.height);
  t->pixels = std::move(p.rgba);
  return t;
}

// A picture nobody drew: a loud checker, so the gap shows on screen, and one warning.
std::shared_ptr<ui::Texture> placeholder(std::string_view path) {
  Log::warning("no drawn picture for \"" + std::string(path) + "\": using a 64 x 64 placeholder");
  constexpr int S = 64;
  auto t = std::make_shared<ui::Texture>(S, S);
  t->pixels.resize(S * S * 4);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      uint8_t* px = &t->pixels[static_cast<size_t>((y * S + x) * 4)];
      // Squares are 8 pixels wide: x = 8, y = 0 gives 1 + 0, odd, so magenta; x = 8, y = 8 gives
      // 2, so dark.
      const bool odd = ((x / 8) + (y / 8)) % 2;
      px[0] = odd ? 255 : 40;
      px[1] = 0;
      px[2] = odd ? 255 : 40;
      px[3] = 255;
    }
  return t;
}

}  // namespace

void registerAssetResources(Resources& resources) {
  resources.registerKind(AudioClip::kAssetKind, [](std::string_view path) { return synthesizeClip(path); });
  resources.registerKind(ui::Texture::kAssetKind, [](std::string_view path) -> std::shared_ptr<Asset> {
    if (auto p = drawPicture(path)) return toTexture(std::move(*p));
    return placeholder(path);
  });
  // The factory keeps a reference to `resources`, so it must not run after that object is gone.
  resources.registerKind(ui::Sprite::kAssetKind, [&resources](std::string_view path) -> std::shared_ptr<Asset> {
    auto texture = resources.load<ui::Texture>(path);  // the same object the texture kind gives
    if (!texture) return nullptr;
    auto s = std::make_shared<ui::Sprite>(texture->width, texture->height);
    s->texture = texture;
    s->region = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    return s;
  });
  resources.registerKind(AnimationClip::kAssetKind, [](std::string_view path) { return makeClip(path); });
  registerRenderResources(resources);
}

}  // namespace farm
