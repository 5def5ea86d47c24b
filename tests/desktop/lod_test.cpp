// Coarse copies of meshes for distant draws (gl_lod.h): fewer triangles, the same outline,
// outward faces and sound normals; small meshes keep no copy; the level by on-screen size.
#include <gtest/gtest.h>

#include "engine/gl/gl_lod.h"
#include "engine/render/mesh.h"

namespace farm::test {
namespace {

gl::MeshData dataOf(const std::shared_ptr<Mesh>& m) {
  gl::MeshData d;
  d.owner = m;
  d.vertices = reinterpret_cast<const float*>(m->vertices.data());
  d.vertexCount = m->vertices.size();
  d.indices = m->indices.data();
  d.indexCount = m->indices.size();
  d.boundsMin = m->boundsMin();
  d.boundsMax = m->boundsMax();
  return d;
}

Vec3 positionOf(const gl::MeshData& d, uint32_t i) { return {d.vertices[i * 8], d.vertices[i * 8 + 1], d.vertices[i * 8 + 2]}; }
Vec3 normalOf(const gl::MeshData& d, uint32_t i) { return {d.vertices[i * 8 + 3], d.vertices[i * 8 + 4], d.vertices[i * 8 + 5]}; }

// Every face of a copy of a convex mesh centred on the origin faces outwards, its corners
// stay in the source's bounds and its vertex normals are unit length and agree with the face.
void expectSoundCopy(const gl::MeshData& src, const gl::MeshData& lod, bool faceNormals) {
  ASSERT_EQ(lod.indexCount % 3, 0u);
  for (size_t t = 0; t < lod.indexCount; t += 3) {
    const Vec3 a = positionOf(lod, lod.indices[t]), b = positionOf(lod, lod.indices[t + 1]),
               c = positionOf(lod, lod.indices[t + 2]);
    const Vec3 face = glm::normalize(glm::cross(b - a, c - a));
    // Slivers may end up edge-on; none may turn round.
    EXPECT_GT(glm::dot(face, glm::normalize(a + b + c)), -0.05f) << "triangle " << t / 3 << " faces inwards";
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t v = lod.indices[t + k];
      const Vec3 p = positionOf(lod, v), n = normalOf(lod, v);
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, src.boundsMin - 1e-5f)) &&
                  glm::all(glm::lessThanEqual(p, src.boundsMax + 1e-5f)));
      EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
      if (faceNormals) EXPECT_GT(glm::dot(n, face), 0.999f);
      else EXPECT_GT(glm::dot(n, face), -0.05f);
    }
  }
}

TEST(GlLod, CopiesOfRoundMeshesAreCoarserAndStaySound) {
  for (const char* path : {"Primitives/Sphere", "Primitives/Sphere/Flat", "Primitives/Capsule", "Primitives/Cylinder"}) {
    SCOPED_TRACE(path);
    auto asset = std::dynamic_pointer_cast<Mesh>(loadMeshResource(path));
    ASSERT_TRUE(asset);
    const gl::MeshData src = dataOf(asset);
    const bool flat = std::string_view(path).ends_with("/Flat");
    size_t previous = src.indexCount;
    for (int cells : {8, 4}) {
      auto lod = gl::clusterMesh(src, cells);
      ASSERT_TRUE(lod) << cells << " cells";
      EXPECT_LE(lod->data.indexCount, previous * 6 / 10) << cells << " cells";
      EXPECT_EQ(lod->data.owner.get(), lod.get());
      const std::weak_ptr<const void> owner = lod->data.owner;
      auto keep = lod;
      lod.reset();
      EXPECT_FALSE(owner.expired());
      keep.reset();
      EXPECT_TRUE(owner.expired()) << "the copy's identity dies with it (and does not keep it alive)";
      lod = gl::clusterMesh(src, cells);
      expectSoundCopy(src, lod->data, flat);
      previous = lod->data.indexCount;
    }
  }
}

TEST(GlLod, SmallMeshesKeepNoCopyAndTheCacheFallsBackToTheSource) {
  auto box = makePrimitive(PrimitiveShape::Box);
  const gl::MeshData src = dataOf(box);
  EXPECT_FALSE(gl::clusterMesh(src, 2)) << "12 triangles are not worth a copy";
  gl::LodCache cache;
  for (int level = 0; level < gl::LodCache::kLevels; ++level) EXPECT_EQ(cache.level(src, level).owner, src.owner);

  auto sphere = makePrimitive(PrimitiveShape::Sphere);
  const gl::MeshData round = dataOf(sphere);
  EXPECT_EQ(cache.level(round, 0).owner, round.owner);
  size_t previous = round.indexCount;
  for (int level = 1; level < gl::LodCache::kLevels; ++level) {
    const gl::MeshData& l = cache.level(round, level);
    EXPECT_LT(l.indexCount, previous) << "level " << level;
    EXPECT_EQ(&cache.level(round, level), &l) << "made once";
    previous = l.indexCount;
  }
}

TEST(GlLod, LevelFollowsTheSizeOnScreen) {
  struct Case {
    float radius, distance;
    int level;
  };
  // 600 pixels a metre at one metre: a 1 m radius spans 600 / distance pixels.
  const Case cases[] = {{1, 10, 0}, {1, 25, 1}, {1, 100, 2}, {1, 400, 3}, {1, 2000, -1}, {1, 0, 0}, {0.05f, 5, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(gl::lodLevel(c.radius, c.distance, 600), c.level) << c.radius << " m at " << c.distance << " m";
}

}  // namespace
}  // namespace farm::test
