// Text for the GL renderer: DejaVu Sans baked with stb_truetype into one coverage atlas
// per pixel size (Latin-1), and the layout of a string into glyph quads: word wrap to the
// rect's width, nine alignments, an optional outline drawn behind.
//
// Owns the font file's bytes and the atlases (GL textures); release() frees the atlases
// and must run while the GL context is current. Sizes are window pixels.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/gl/gl_scene.h"

namespace farm::gl {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TextStyle {
  float pixelSize = 14;
  int alignment = 0;  // 0..8: upper/middle/lower, each left/centre/right (ui::Text order)
  Color color{0, 0, 0, 1};
  bool outline = false;
  Color outlineColor{0, 0, 0, 0.5f};
  Vec2 outlineOffset{1, 1};  // window pixels, y down
};

// One wrapped line and its width in window pixels.
struct TextLine {
  std::string text;
  float width = 0;
};

class TextBaker {
 public:
  explicit TextBaker(const std::string& fontPath = kDefaultFontPath);
  ~TextBaker();
  TextBaker(const TextBaker&) = delete;
  TextBaker& operator=(const TextBaker&) = delete;

  // False (logged once) when the font file could not be read.
  bool loaded() const;

  // Width of one line at `pixelSize`, without GL.
  float measure(std::string_view utf8, float pixelSize) const;
  // Lines of `utf8` wrapped to `maxWidth` at `pixelSize` (explicit newlines kept).
  std::vector<TextLine> wrap(std::string_view utf8, float pixelSize, float maxWidth) const;
  float lineHeight(float pixelSize) const;

  // Adds the glyph quads of `utf8` laid out in `rect` (window pixels, y down) to `layer`.
  // Needs a current GL context (the atlas of the size is baked on first use).
  void draw(Layer2D& layer, std::string_view utf8, Rect rect, const TextStyle& style);

  void release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace farm::gl
