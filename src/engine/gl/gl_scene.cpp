/*
 * Turns quads, triangles and glyphs into plain triangle lists, grouped in batches that share a
 * texture or atlas. Each call gets its batch from batchFor and appends three or six finished
 * vertices, so triangles keep the order of the calls.
 */
#include "engine/gl/gl_scene.h"

namespace farm::gl {

// Looks at the last batch only: joining an earlier one would put the new triangles beneath what
// was drawn in between. Textures A, A, B, A thus make three batches. The reference holds until the
// next batch is added, as that may move the vector's storage.
Batch2D& Layer2D::batchFor(const std::shared_ptr<const ui::Texture>& texture, unsigned atlas) {
  if (batches_.empty() || batches_.back().texture != texture || batches_.back().fontAtlas != atlas) {
    batches_.push_back({texture, atlas, {}});
  }
  return batches_.back();
}

void Layer2D::quad(const std::shared_ptr<const ui::Texture>& texture, Rect r, Rect uv, Color color) {
  Batch2D& b = batchFor(texture, 0);
  const Vertex2D tl{{r.x, r.y}, {uv.x, uv.y + uv.height}, color};
  const Vertex2D tr{{r.x + r.width, r.y}, {uv.x + uv.width, uv.y + uv.height}, color};
  const Vertex2D bl{{r.x, r.y + r.height}, {uv.x, uv.y}, color};
  const Vertex2D br{{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y}, color};
  b.vertices.insert(b.vertices.end(), {tl, bl, br, tl, br, tr});
}

void Layer2D::quad(const std::shared_ptr<const ui::Texture>& texture, Rect r, Rect uv, Color color, const Mat4& m) {
  // Keeps x and y and drops w without dividing by it, so the transform has to be affine.
  auto at = [&](float x, float y) {
    const Vec4 p = m * Vec4(x, y, 0, 1);
    return Vec2(p.x, p.y);
  };
  Batch2D& b = batchFor(texture, 0);
  const Vertex2D tl{at(r.x, r.y), {uv.x, uv.y + uv.height}, color};
  const Vertex2D tr{at(r.x + r.width, r.y), {uv.x + uv.width, uv.y + uv.height}, color};
  const Vertex2D bl{at(r.x, r.y + r.height), {uv.x, uv.y}, color};
  const Vertex2D br{at(r.x + r.width, r.y + r.height), {uv.x + uv.width, uv.y}, color};
  b.vertices.insert(b.vertices.end(), {tl, bl, br, tl, br, tr});
}

void Layer2D::triangle(const std::shared_ptr<const ui::Texture>& texture, const Vertex2D& a, const Vertex2D& b,
                       const Vertex2D& c) {
  Batch2D& batch = batchFor(texture, 0);
  batch.vertices.insert(batch.vertices.end(), {a, b, c});
}

void Layer2D::glyphQuad(unsigned atlas, Rect r, Rect uv, Color color) {
  // Null texture plus atlas number is the key, which keeps glyphs out of textured batches.
  Batch2D& b = batchFor(nullptr, atlas);
  // Atlas rows are top down, so v grows downwards here.
  const Vertex2D tl{{r.x, r.y}, {uv.x, uv.y}, color};
  const Vertex2D tr{{r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, color};
  const Vertex2D bl{{r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, color};
  const Vertex2D br{{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y + uv.height}, color};
  b.vertices.insert(b.vertices.end(), {tl, bl, br, tl, br, tr});
}

}  // namespace farm::gl
