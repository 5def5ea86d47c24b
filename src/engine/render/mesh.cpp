/*
 * Builds triangle meshes from formulas and finds them by path. Each builder appends corners
 * through addVertex and triangles through addTriangle, which settles the winding from the vertex
 * normals, so a builder may list corners in either direction. makePrimitive runs one builder and
 * then, if asked, a shading pass that replaces both arrays of the mesh. Those passes derive
 * normals from the winding, so they have to come after the builder. loadMeshResource parses a path
 * into a shape and a shading and ends in makePrimitive.
 */
#include "engine/render/mesh.h"

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace farm {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 24;  // around the y axis
constexpr int kRings = 12;     // pole to pole

using Key = std::tuple<long, long, long>;
// Snaps a position to a 0.0001 grid (0.5 becomes 5000), so corners that differ only by float
// rounding, such as the two ends of a ring at angle 0 and 2 pi, compare equal as map keys.
Key keyOf(Vec3 p) {
  auto q = [](float v) { return std::lround(static_cast<double>(v) * 1e4); };
  return {q(p.x), q(p.y), q(p.z)};
}

// Normalises `n`, so callers may pass any non-zero direction; a zero vector would store NaN.
// Returns the new vertex's index.
uint32_t addVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.vertices.push_back({p, glm::normalize(n), uv});
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

// Adds the triangle turned so that it faces the way its vertex normals point; degenerate
// triangles (at the poles) are dropped.
void addTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
  const Vec3 face = glm::cross(pb - pa, pc - pa);
  // The cross product's length is twice the area. All vertices of a sphere's top row lie on one
  // point, so one of the two triangles in each cell there has zero area and no usable direction.
  if (glm::length(face) < 1e-9f) return;
  const Vec3 normals = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
  // Example from buildPlane: the corners (-5,0,-5), (5,0,-5), (5,0,5) give a cross product of
  // (0,-100,0), against normals that sum to (0,3,0). The dot product is negative, so b and c swap
  // and the triangle faces up.
  if (glm::dot(face, normals) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// `u` and `v` are half edges: the quad spans 2|u| by 2|v| around `center`. It gets four vertices
// of its own, so neighbouring faces keep separate normals and their shared edge stays hard.
void addQuad(Mesh& m, Vec3 center, Vec3 u, Vec3 v, Vec3 n) {
  const uint32_t a = addVertex(m, center - u - v, n, {0, 0});
  const uint32_t b = addVertex(m, center + u - v, n, {1, 0});
  const uint32_t c = addVertex(m, center + u + v, n, {1, 1});
  const uint32_t d = addVertex(m, center - u + v, n, {0, 1});
  addTriangle(m, a, b, c);
  addTriangle(m, a, c, d);
}

void buildBox(Mesh& m) {
  const Vec3 x{0.5f, 0, 0}, y{0, 0.5f, 0}, z{0, 0, 0.5f};
  addQuad(m, x, z, y, {1, 0, 0});
  addQuad(m, -x, z, y, {-1, 0, 0});
  addQuad(m, y, x, z, {0, 1, 0});
  addQuad(m, -y, x, z, {0, -1, 0});
  addQuad(m, z, x, y, {0, 0, 1});
  addQuad(m, -z, x, y, {0, 0, -1});
}

void buildPlane(Mesh& m) { addQuad(m, {0, 0, 0}, {5, 0, 0}, {0, 0, 5}, {0, 1, 0}); }

void buildWedge(Mesh& m) {
  const float h = 0.5f;
  addQuad(m, {0, -h, 0}, {h, 0, 0}, {0, 0, h}, {0, -1, 0});  // bottom
  addQuad(m, {0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});  // back
  // `v` climbs from the bottom front edge (y -0.5, z 0.5) to the top back edge (y 0.5, z -0.5).
  // The normal (0,1,1) gets its unit length in addVertex.
  addQuad(m, {0, 0, 0}, {h, 0, 0}, {0, h, -h}, {0, 1, 1});   // ramp
  for (float side : {-h, h}) {
    const Vec3 n{side > 0 ? 1.0f : -1.0f, 0, 0};
    const uint32_t a = addVertex(m, {side, -h, -h}, n, {0, 0});
    const uint32_t b = addVertex(m, {side, -h, h}, n, {1, 0});
    const uint32_t c = addVertex(m, {side, h, -h}, n, {0, 1});
    addTriangle(m, a, b, c);
  }
}

// Rows of a sphere of radius 0.5 from the top pole down; `split` rows above the equator
// are lifted by +offset and the rest lowered by it (a capsule; offset 0 is a sphere).
void buildRounded(Mesh& m, float offset) {
  std::vector<std::pair<float, float>> rows;  // polar angle, y shift
  for (int i = 0; i <= kRings / 2; ++i) rows.push_back({kPi * i / kRings, offset});
  // The capsule repeats the equator row, once at +offset and once at -offset, and the band between
  // the two is its straight wall: 14 rows. The sphere starts one row later, as a second equator
  // would coincide with the first: 13 rows.
  for (int i = kRings / 2 + (offset > 0 ? 0 : 1); i <= kRings; ++i) rows.push_back({kPi * i / kRings, -offset});
  const float totalHeight = 1 + 2 * offset;
  std::vector<std::vector<uint32_t>> grid;
  for (auto [theta, shift] : rows) {
    std::vector<uint32_t> row;
    // Runs to kSegments inclusive: the last column repeats the first one's position with u = 1
    // instead of 0, so the texture closes without running backwards across the last segment.
    for (int j = 0; j <= kSegments; ++j) {
      const float phi = 2 * kPi * j / kSegments;
      const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      const Vec3 p = n * 0.5f + Vec3(0, shift, 0);
      row.push_back(addVertex(m, p, n, {static_cast<float>(j) / kSegments, (p.y + totalHeight / 2) / totalHeight}));
    }
    grid.push_back(std::move(row));
  }
  for (size_t i = 0; i + 1 < grid.size(); ++i)
    for (int j = 0; j < kSegments; ++j) {
      addTriangle(m, grid[i][j], grid[i + 1][j], grid[i + 1][j + 1]);
      addTriangle(m, grid[i][j], grid[i + 1][j + 1], grid[i][j + 1]);
    }
}

void buildCylinder(Mesh& m) {
  // side[0] is the bottom ring and side[1] the top one, both with horizontal normals.
  std::array<std::vector<uint32_t>, 2> side;
  for (int j = 0; j <= kSegments; ++j) {
    const float phi = 2 * kPi * j / kSegments;
    const Vec3 n{std::cos(phi), 0, std::sin(phi)};
    for (int k = 0; k < 2; ++k)
      side[k].push_back(
          addVertex(m, n * 0.5f + Vec3(0, k ? 1.0f : -1.0f, 0), n, {static_cast<float>(j) / kSegments, k ? 1.0f : 0.0f}));
  }
  for (int j = 0; j < kSegments; ++j) {
    addTriangle(m, side[0][j], side[1][j], side[1][j + 1]);
    addTriangle(m, side[0][j], side[1][j + 1], side[0][j + 1]);
  }
  for (float y : {-1.0f, 1.0f}) {
    const Vec3 n{0, y, 0};
    const uint32_t center = addVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    // The cap needs a ring of its own, since its normals point along y while the side's vertices
    // at the same positions point outwards.
    std::vector<uint32_t> ring;
    for (int j = 0; j <= kSegments; ++j) {
      const float phi = 2 * kPi * j / kSegments;
      ring.push_back(addVertex(m, {0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, n,
                               {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)}));
    }
    for (int j = 0; j < kSegments; ++j) addTriangle(m, center, ring[j], ring[j + 1]);
  }
}

}  // namespace

// An empty mesh gives the origin here and in boundsMax, the same answer as a mesh with a single
// point there.
Vec3 Mesh::boundsMin() const {
  if (vertices.empty()) return Vec3(0.0f);
  Vec3 lo = vertices.front().position;
  for (const auto& v : vertices) lo = glm::min(lo, v.position);
  return lo;
}

Vec3 Mesh::boundsMax() const {
  if (vertices.empty()) return Vec3(0.0f);
  Vec3 hi = vertices.front().position;
  for (const auto& v : vertices) hi = glm::max(hi, v.position);
  return hi;
}

std::vector<Vec3> Mesh::uniquePositions() const {
  std::map<Key, Vec3> seen;
  // emplace keeps the first position found for a key. The result comes out sorted by x, y, then z
  // key, not in vertex order; a box's 24 vertices give 8.
  for (const auto& v : vertices) seen.emplace(keyOf(v.position), v.position);
  std::vector<Vec3> out;
  out.reserve(seen.size());
  for (auto& [k, p] : seen) out.push_back(p);
  return out;
}

void flattenNormals(Mesh& mesh) {
  Mesh flat;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const MeshVertex& a = mesh.vertices[mesh.indices[t]];
    const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
    const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
    // Relies on the winding already facing outwards and on triangles having area; a zero-area one
    // would normalise to NaN.
    const Vec3 n = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
    for (const MeshVertex* v : {&a, &b, &c}) {
      flat.vertices.push_back({v->position, n, v->uv});
      flat.indices.push_back(static_cast<uint32_t>(flat.vertices.size() - 1));
    }
  }
  mesh.vertices = std::move(flat.vertices);
  mesh.indices = std::move(flat.indices);
}

void smoothNormals(Mesh& mesh) {
  std::map<Key, uint32_t> welded;
  std::vector<MeshVertex> out;
  std::vector<uint32_t> remap(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    // A new key takes the next free slot in `out`, a known one returns its earlier slot; `remap`
    // leads from old index to new. Only the first corner's uv survives a weld, so a smoothed box
    // keeps 8 uvs out of 24.
    auto [it, added] = welded.emplace(keyOf(mesh.vertices[i].position), static_cast<uint32_t>(out.size()));
    if (added) out.push_back({mesh.vertices[i].position, Vec3(0.0f), mesh.vertices[i].uv});
    remap[i] = it->second;
  }
  std::vector<uint32_t> indices;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t a = remap[mesh.indices[t]], b = remap[mesh.indices[t + 1]], c = remap[mesh.indices[t + 2]];
    const Vec3 face = glm::cross(out[b].position - out[a].position, out[c].position - out[a].position);
    for (uint32_t v : {a, b, c}) out[v].normal += face;  // length is twice the area: area-weighted
    indices.insert(indices.end(), {a, b, c});
  }
  // Each welded vertex needs a non-zero sum here: one used by no triangle, or whose faces cancel
  // out, cannot be normalised.
  for (auto& v : out) v.normal = glm::normalize(v.normal);
  mesh.vertices = std::move(out);
  mesh.indices = std::move(indices);
}

std::shared_ptr<Mesh> makePrimitive(PrimitiveShape shape, Shading shading) {
  auto m = std::make_shared<Mesh>();
  bool nativeSmooth = false;
  switch (shape) {
    case PrimitiveShape::Box: buildBox(*m); break;
    case PrimitiveShape::Plane: buildPlane(*m); break;
    case PrimitiveShape::Wedge: buildWedge(*m); break;
    case PrimitiveShape::Cylinder: buildCylinder(*m); break;
    case PrimitiveShape::Sphere:
      buildRounded(*m, 0);
      nativeSmooth = true;
      break;
    case PrimitiveShape::Capsule:
      buildRounded(*m, 0.5f);
      nativeSmooth = true;
      break;
  }
  if (shading == Shading::Flat) flattenNormals(*m);
  // Sphere and capsule already carry exact normals from buildRounded. Welding them would merge the
  // seam column and lose its u = 1 coordinates.
  if (shading == Shading::Smooth && !nativeSmooth) smoothNormals(*m);
  return m;
}

namespace {
// Serves both lookups below, so a new shape needs an entry here as well as a case in
// makePrimitive.
constexpr std::array<std::pair<const char*, PrimitiveShape>, 6> kShapes{{{"Box", PrimitiveShape::Box},
                                                                         {"Cylinder", PrimitiveShape::Cylinder},
                                                                         {"Sphere", PrimitiveShape::Sphere},
                                                                         {"Wedge", PrimitiveShape::Wedge},
                                                                         {"Capsule", PrimitiveShape::Capsule},
                                                                         {"Plane", PrimitiveShape::Plane}}};
}

std::optional<PrimitiveShape> primitiveByName(std::string_view name) {
  for (auto [n, s] : kShapes)
    if (name == n) return s;
  return std::nullopt;
}

const char* primitiveName(PrimitiveShape shape) {
  for (auto [n, s] : kShapes)
    if (s == shape) return n;
  return "?";
}

std::shared_ptr<Asset> loadMeshResource(std::string_view path) {
  constexpr std::string_view prefix = "Primitives/";
  // substr shortens to what is there, so a path shorter than the prefix just compares unequal.
  if (path.substr(0, prefix.size()) != prefix) return nullptr;
  std::string_view rest = path.substr(prefix.size());
  Shading shading = Shading::Default;
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    // Everything after the first slash has to be exactly one mode: "Box/" and "Box/Flat/x" both
    // give null.
    const std::string_view mode = rest.substr(slash + 1);
    if (mode == "Flat") shading = Shading::Flat;
    else if (mode == "Smooth") shading = Shading::Smooth;
    else return nullptr;
    rest = rest.substr(0, slash);
  }
  auto shape = primitiveByName(rest);
  if (!shape) return nullptr;
  // A wedge's 45-degree front edge averages into normals that face away from its faces.
  if (*shape == PrimitiveShape::Wedge && shading == Shading::Smooth) return nullptr;
  return makePrimitive(*shape, shading);
}

}  // namespace farm
