// Mesh assets (resource kind "mesh"): triangle lists in CPU memory, made from procedural
// primitives. The GL side uploads them; physics builds convex shapes from `vertices`.
//
// Units: metres, in the object's local space (y up, +z forward). Every triangle (a, b, c)
// faces outwards: cross(b - a, c - a) points the way its vertex normals point. Seen from
// outside on screen (x right, y up, looking along +z) front faces therefore run
// clockwise; Camera::viewMatrix keeps screen x and y, so a GL renderer culls with
// glFrontFace(GL_CW). Normals are unit length. Meshes are immutable once made and shared by every renderer that
// loads the same path.
//
// Paths: "Primitives/<Shape>" with Shape one of Box, Cylinder, Sphere, Wedge, Capsule,
// Plane, optionally followed by "/Flat" or "/Smooth" to force the shading
// ("Primitives/Sphere/Flat"; a wedge has no smooth form). Sizes of the unit primitives:
//   Box      1 x 1 x 1, centred                      (flat)
//   Cylinder diameter 1, height 2 along y, centred    (smooth sides, flat caps)
//   Sphere   diameter 1, centred                      (smooth)
//   Wedge    1 x 1 x 1 box cut by a ramp: full height at the back (z = -0.5), down to
//            the bottom at the front edge (z = +0.5)  (flat)
//   Capsule  diameter 1, height 2 along y, centred    (smooth)
//   Plane    10 x 10 in x and z, at y = 0, facing +y  (flat)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace farm {

struct MeshVertex {
  Vec3 position{0.0f};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0.0f};
};

enum class PrimitiveShape : int { Box, Cylinder, Sphere, Wedge, Capsule, Plane };
// Default: each shape's usual look (see the table above).
enum class Shading : int { Default, Flat, Smooth };

class Mesh : public Asset {
 public:
  static constexpr const char* kAssetKind = "mesh";

  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle

  size_t triangleCount() const { return indices.size() / 3; }
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;
  // Positions without duplicates (flat shading repeats corners): the input of a convex hull.
  std::vector<Vec3> uniquePositions() const;
};

// A new mesh of the unit primitive (not cached; Resources caches by path).
std::shared_ptr<Mesh> makePrimitive(PrimitiveShape shape, Shading shading = Shading::Default);
// "Box" -> Box ...; nullopt for an unknown name.
std::optional<PrimitiveShape> primitiveByName(std::string_view name);
const char* primitiveName(PrimitiveShape shape);

// Rebuilds `mesh` with one vertex per triangle corner and face normals.
void flattenNormals(Mesh& mesh);
// Welds corners at the same position and gives each the area-weighted mean face normal.
void smoothNormals(Mesh& mesh);

// Factory of the "mesh" resource kind (registerRenderResources installs it).
std::shared_ptr<Asset> loadMeshResource(std::string_view path);

}  // namespace farm
