/*
 * Builds coarse copies of meshes and picks which one to draw. clusterMesh first sorts the vertices
 * into grid cells and normal groups, then rebuilds the triangles from the cells' averages, and
 * gives up if too few fall away. LodCache holds up to three such copies per source mesh, made on
 * the first request for a level above 0. lodLevel turns size and distance into a level; its -1
 * means leave the draw out, and a caller must test for it, since the cache answers it with the
 * full mesh.
 */
#include "engine/gl/gl_lod.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace farm::gl {
namespace {

constexpr size_t kMinTriangles = 48;  // below this a copy saves less than a draw's overhead
constexpr float kKeepRatio = 0.6f;    // a copy must drop at least 40 % of the triangles
// Corners of one cell whose normals differ by more than this keep separate normals, so
// creases (box edges, cylinder caps) stay sharp.
constexpr float kCreaseCos = 0.5f;

struct Corner {
  Vec3 position, normal;
  Vec2 uv;
};

Corner cornerAt(const MeshData& m, uint32_t i) {
  const float* v = m.vertices + static_cast<size_t>(i) * 8;
  return {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7]}};
}

struct Group {  // the corners of one cell that share a normal
  Vec3 firstNormal, normalSum{0.0f};
  Vec2 uvSum{0.0f};
  int count = 0;
  uint32_t index = 0;  // output vertex
};

struct Cell {
  Vec3 positionSum{0.0f};
  int count = 0;
  std::vector<Group> groups;
};

}  // namespace

std::shared_ptr<LodMesh> clusterMesh(const MeshData& mesh, int cells) {
  const size_t triangles = mesh.indexCount / 3;
  if (!mesh.vertices || !mesh.indices || triangles < kMinTriangles || cells < 1) return nullptr;
  const Vec3 lo = mesh.boundsMin, extent = mesh.boundsMax - mesh.boundsMin;
  const float cellSize = std::max({extent.x, extent.y, extent.z}) / static_cast<float>(cells);
  // Negated so that a NaN size is refused as well as zero.
  if (!(cellSize > 0)) return nullptr;
  // An extent of 4 x 2 x 0 with 8 cells gives cells of 0.5 and a grid of 8 x 4 x 1: a side without
  // depth still needs one cell.
  const Vec3 dims = glm::max(glm::ceil(extent / cellSize), Vec3(1.0f));
  auto cellOf = [&](Vec3 p) {
    // A point on the upper bound falls one cell past the end (4 / 0.5 = 8) and is pulled back into
    // the last, 7.
    const Vec3 c = glm::clamp(glm::floor((p - lo) / cellSize), Vec3(0.0f), dims - 1.0f);
    return static_cast<size_t>(c.x) +
           static_cast<size_t>(dims.x) * (static_cast<size_t>(c.y) + static_cast<size_t>(dims.y) * static_cast<size_t>(c.z));
  };
  // Flat meshes give every corner its own vertex; their copies get face normals again.
  const bool flat = mesh.vertexCount >= mesh.indexCount;

  std::unordered_map<size_t, Cell> grid;
  std::vector<size_t> cellOfVertex(mesh.vertexCount);
  std::vector<uint32_t> groupOfVertex(mesh.vertexCount);
  for (size_t i = 0; i < mesh.vertexCount; ++i) {
    const Corner c = cornerAt(mesh, static_cast<uint32_t>(i));
    const size_t key = cellOf(c.position);
    Cell& cell = grid[key];
    cell.positionSum += c.position;
    ++cell.count;
    cellOfVertex[i] = key;
    // Takes the first group within 60 degrees (cosine 0.5) of its first normal, not of its mean,
    // so the grouping depends on vertex order.
    size_t g = 0;
    while (g < cell.groups.size() && glm::dot(cell.groups[g].firstNormal, c.normal) < kCreaseCos) ++g;
    if (g == cell.groups.size()) cell.groups.push_back({c.normal});
    cell.groups[g].normalSum += c.normal;
    cell.groups[g].uvSum += c.uv;
    ++cell.groups[g].count;
    groupOfVertex[i] = static_cast<uint32_t>(g);
  }

  auto lod = std::make_shared<LodMesh>();
  auto push = [&](Vec3 p, Vec3 n, Vec2 uv) {
    lod->vertices.insert(lod->vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    return static_cast<uint32_t>(lod->vertices.size() / 8 - 1);
  };
  if (!flat) {
    // Each group becomes one vertex at the cell's mean position, so the groups of a cell meet in
    // one point and differ in normal and uv. The triangle loop needs the index stored here.
    for (auto& [key, cell] : grid)
      for (Group& g : cell.groups) {
        const float len = glm::length(g.normalSum);
        g.index = push(cell.positionSum / static_cast<float>(cell.count), len > 1e-6f ? g.normalSum / len : g.firstNormal,
                       g.uvSum / static_cast<float>(g.count));
      }
  }
  for (size_t t = 0; t < triangles; ++t) {
    uint32_t v[3];
    size_t k[3];
    for (int j = 0; j < 3; ++j) {
      v[j] = mesh.indices[t * 3 + static_cast<size_t>(j)];
      // One bad index gives up the whole copy, before it can reach the per-vertex arrays.
      if (v[j] >= mesh.vertexCount) return nullptr;
      k[j] = cellOfVertex[v[j]];
    }
    if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;  // collapsed
    // Clustering can fold a triangle over; a folded one would face inwards and show as a hole.
    Vec3 q[3];
    for (int j = 0; j < 3; ++j) {
      const Cell& c = grid[k[j]];
      q[j] = c.positionSum / static_cast<float>(c.count);
    }
    const Vec3 before = glm::cross(cornerAt(mesh, v[1]).position - cornerAt(mesh, v[0]).position,
                                   cornerAt(mesh, v[2]).position - cornerAt(mesh, v[0]).position);
    const Vec3 after = glm::cross(q[1] - q[0], q[2] - q[0]);
    // Source triangles without area give a product of zero and are dropped too.
    if (glm::dot(before, after) <= 0) continue;
    if (flat) {
      const float len = glm::length(after);
      if (len < 1e-9f) continue;
      // Nothing is shared here: each triangle adds three vertices with its own face normal and the
      // source's uvs.
      for (int j = 0; j < 3; ++j) lod->indices.push_back(push(q[j], after / len, cornerAt(mesh, v[j]).uv));
    } else {
      for (int j = 0; j < 3; ++j) lod->indices.push_back(grid[k[j]].groups[groupOfVertex[v[j]]].index);
    }
  }
  // A mesh of 300 indices gets a copy only if that has 180 or fewer.
  if (lod->indices.empty() || static_cast<float>(lod->indices.size()) > kKeepRatio * static_cast<float>(mesh.indexCount))
    return nullptr;
  // Owning the LodMesh itself here would be a cycle that keeps it alive for ever.
  lod->data.owner = std::shared_ptr<const void>(lod->token, lod.get());
  lod->data.vertices = lod->vertices.data();
  lod->data.vertexCount = lod->vertices.size() / 8;
  lod->data.indices = lod->indices.data();
  lod->data.indexCount = lod->indices.size();
  lod->data.boundsMin = mesh.boundsMin;
  lod->data.boundsMax = mesh.boundsMax;
  return lod;
}

const MeshData& LodCache::level(const MeshData& mesh, int level) {
  if (level <= 0 || !mesh.owner) return mesh;
  Entry& e = entries_[mesh.owner.get()];
  // A new mesh can get a dead one's address: the old weak owner then locks to null and the copies
  // are made afresh. A copy that came out null is not tried again while its mesh lives.
  if (e.owner.lock() != mesh.owner) {
    // Grids of 8, 4 and 2 cells: about 8 and 4 segments around a sphere, then a lump.
    e.owner = mesh.owner;
    static constexpr int kCells[kLevels - 1] = {8, 4, 2};
    for (int l = 0; l < kLevels - 1; ++l) e.copies[l] = clusterMesh(mesh, kCells[l]);
  }
  // If only the 8-cell copy exists, level 3 falls back through 2 to that one.
  for (int l = std::min(level, kLevels - 1); l >= 1; --l)
    if (e.copies[l - 1]) return e.copies[l - 1]->data;
  return mesh;
}

void LodCache::sweep() {
  // Dropping an entry lets its copies and their tokens die, so GL copies keyed by them can expire
  // in turn.
  std::erase_if(entries_, [](const auto& kv) { return kv.second.owner.expired(); });
}

int lodLevel(float radius, float distance, float pixelsPerMetre) {
  // The radius in pixels: 0.5 m at 20 m with 1000 pixels per metre is 25, so level 1. The floor on
  // the distance avoids a division by zero.
  const float pixels = radius * pixelsPerMetre / std::max(distance, 1e-3f);
  if (pixels < 0.6f) return -1;
  if (pixels < 3) return 3;
  if (pixels < 10) return 2;
  if (pixels < 30) return 1;
  return 0;
}

}  // namespace farm::gl
