// Coarser copies of meshes for draws far from the camera. The software renderer shades
// every vertex on the thread that issues the draws, so a sphere a few pixels wide must not
// cost its full 500 triangles; low-poly props lose nothing by it.
//
// A coarse copy is made by vertex clustering on a grid over the mesh's bounds: corners in one
// cell become one, triangles that collapse are dropped, and normals are worked out again
// (per face for flat meshes, welded for smooth ones). Copies are CPU data made once per
// source mesh and kept while it lives. No GL here.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/gl/gl_scene.h"

namespace farm::gl {

// A mesh made here: interleaved vertices as MeshData describes, and its indices.
struct LodMesh {
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  // Points into the vectors above. Its owner names this LodMesh but owns only `token`,
  // which dies with it, so GL copies keyed by owner see it go.
  MeshData data;
  std::shared_ptr<const int> token = std::make_shared<const int>(0);
};

// The copy of `mesh` clustered on a grid of `cells` cells along its longest side; nullptr
// when that saves too little to be worth a second mesh.
std::shared_ptr<LodMesh> clusterMesh(const MeshData& mesh, int cells);

// The coarse copies of every mesh drawn so far, by source identity.
class LodCache {
 public:
  static constexpr int kLevels = 4;  // 0 is the mesh itself

  // The mesh to draw at `level` (0 .. kLevels - 1): the nearest coarser copy that exists,
  // else `mesh` itself.
  const MeshData& level(const MeshData& mesh, int level);
  // Forgets copies whose source mesh is gone.
  void sweep();

 private:
  struct Entry {
    std::weak_ptr<const void> owner;
    std::shared_ptr<LodMesh> copies[kLevels - 1];
  };
  std::unordered_map<const void*, Entry> entries_;
};

// The level for a draw whose bounds have `radius` metres, `distance` metres from the camera,
// where a metre one metre away spans `pixelsPerMetre` pixels; -1 when it would cover less
// than about a pixel and is better left out.
int lodLevel(float radius, float distance, float pixelsPerMetre);

}  // namespace farm::gl
