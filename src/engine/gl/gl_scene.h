// What the GL renderer draws in one frame, as plain data: the 3D view (cameras, lights,
// mesh draws, sky and fog) and the 2D layer (UI canvases, then the immediate-mode GUI
// pass). Collectors fill it from the World's components each frame; tests fill it by hand.
//
// Lifetime: one frame. Shared pointers keep meshes and textures alive while the renderer's
// caches refer to them; raw pointers are only read during the frame.
// Units: metres, degrees, linear colours 0..1; 2D positions are window pixels, origin top
// left, y down (the GUI convention; the UI collector flips its y-up rects).
// No GL or SDL type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace farm::ui {
class Texture;
}

namespace farm::gl {

// Interleaved vertices: position xyz, normal xyz, uv (8 floats); three indices a triangle.
struct MeshData {
  std::shared_ptr<const void> owner;  // identity and lifetime of the source mesh
  const float* vertices = nullptr;
  size_t vertexCount = 0;
  const uint32_t* indices = nullptr;
  size_t indexCount = 0;
  Vec3 boundsMin{0.0f}, boundsMax{0.0f};  // local space
};

struct SurfaceLook {
  Color color{1, 1, 1, 1};
  std::shared_ptr<const ui::Texture> texture;  // optional
  Vec2 tiling{1, 1};
  Color emission{0, 0, 0, 1};
  bool transparent = false;
  bool unlit = false;
};

struct MeshDraw {
  // Stable identity of the draw's source across frames (0: none). Draws that keep their id,
  // mesh and model matrix for a while count as still: their shadows are drawn once, not
  // every frame.
  uintptr_t id = 0;
  MeshData mesh;
  SurfaceLook look;
  Mat4 model{1.0f};
  bool castShadows = true;
  bool receiveShadows = true;
};

struct LightDesc {
  enum class Kind : int { Directional, Point, Spot };
  Kind kind = Kind::Directional;
  Color color{1, 1, 1, 1};
  float intensity = 1;
  Vec3 position{0.0f};
  Vec3 direction{0, -1, 0};  // the way the light travels
  float range = 10;
  float spotAngle = 30;  // full cone, degrees
  bool shadows = false;  // honoured for the first directional light
};

struct CameraDesc {
  enum class Clear : int { Sky, SolidColor, DepthOnly, Nothing };
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Vec3 position{0.0f};
  float nearClip = 0.3f, farClip = 1000;
  float fieldOfView = 60;     // vertical, degrees (shadow fitting)
  Rect viewport{0, 0, 1, 1};  // fraction of the window, origin bottom left
  Clear clear = Clear::Sky;
  Color background{0.19f, 0.30f, 0.47f, 1};
};

struct EnvironmentDesc {
  enum class FogMode : int { Linear, Exponential, ExponentialSquared };
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.72f, 0.80f, 0.88f, 1};
  float fogDensity = 0.01f;
  float fogStart = 60, fogEnd = 300;
  Color skyTop{0.25f, 0.48f, 0.85f, 1};
  Color skyHorizon{0.75f, 0.85f, 0.95f, 1};
  Color skyGround{0.42f, 0.40f, 0.36f, 1};
  Color ambient{0.45f, 0.47f, 0.52f, 1};
  float ambientIntensity = 1;
};

struct SceneFrame {
  std::vector<CameraDesc> cameras;  // in draw order: the last one ends on top
  std::vector<LightDesc> lights;
  std::vector<MeshDraw> draws;
  EnvironmentDesc environment;
  void clear() {
    cameras.clear();
    lights.clear();
    draws.clear();
    environment = {};
  }
};

// One 2D vertex: window pixels (origin top left, y down), texture coordinates, colour.
struct Vertex2D {
  Vec2 position{0.0f};
  Vec2 uv{0.0f};
  Color color{1, 1, 1, 1};
};

// Triangles sharing one texture (none: plain colour). Batches draw in list order, so
// later ones end on top.
struct Batch2D {
  std::shared_ptr<const ui::Texture> texture;
  unsigned fontAtlas = 0;          // a baked font atlas (gl_text.h) instead of a texture
  std::vector<Vertex2D> vertices;  // three per triangle
};

class Layer2D {
 public:
  // An axis-aligned quad (rect in window pixels, y down); uv rect in 0..1 with v up, as
  // texture rows are stored bottom up.
  void quad(const std::shared_ptr<const ui::Texture>& texture, Rect rect, Rect uv, Color color);
  // A quad whose corners go through `transform` (window pixels to window pixels).
  void quad(const std::shared_ptr<const ui::Texture>& texture, Rect rect, Rect uv, Color color, const Mat4& transform);
  void triangle(const std::shared_ptr<const ui::Texture>& texture, const Vertex2D& a, const Vertex2D& b, const Vertex2D& c);
  void glyphQuad(unsigned atlas, Rect rect, Rect uv, Color color);
  const std::vector<Batch2D>& batches() const { return batches_; }
  bool empty() const { return batches_.empty(); }
  void clear() { batches_.clear(); }

 private:
  Batch2D& batchFor(const std::shared_ptr<const ui::Texture>& texture, unsigned atlas);
  std::vector<Batch2D> batches_;
};

}  // namespace farm::gl
