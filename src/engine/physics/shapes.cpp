/*
 * Turns collider components into Bullet collision shapes. makeBulletShape picks the shape by the
 * collider's kind, bakes the object's scale into its size and gives back an offset that places it
 * relative to the object. Mesh and terrain shapes read their triangles or heights from data kept
 * beside them, so that data travels with the shape and must outlive it. Physics::Impl::buildShape
 * then moves the finished result into the collider's record.
 */
#include "engine/physics/bullet_shape.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/internal.h"

namespace farm {

namespace {

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

// Returns false after logging a warning when the collider cannot take part; r.shape is then not
// set, though r.offset already is. `onBody` tells that the collider belongs to a rigid body, which
// rules out concave meshes and terrains.
bool makeBulletShape(const Collider& c, bool onBody, BulletShape& r) {
  // Sizes use the absolute scale, so mirroring cannot make them negative. The centre below keeps
  // the sign, so it moves to the mirrored side.
  const Vec3 s = glm::abs(c.transform().lossyScale());
  r.offset = btTransform(btQuaternion::getIdentity(), bt(c.center() * c.transform().lossyScale()));
  const std::string where = c.gameObject().path();
  // Splits the scale into the part along the shape's axis and the larger of the other two, because
  // a round section cannot be stretched unevenly. `axis` indexes the scale and must be 0, 1 or 2.
  auto axisScale = [&](int axis, float& along, float& across) {
    along = s[axis];
    across = maxAbs(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  };
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    // Collider sizes are full lengths and Bullet wants halves: size 2 at scale 3 gives 3.
    btVector3 half = bt(glm::abs(b->size()) * s * 0.5f);
    half.setMax(btVector3(0.001f, 0.001f, 0.001f));
    r.shape = std::make_unique<btBoxShape>(half);
  } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
    // A sphere stays round under uneven scale by taking the largest axis.
    r.shape = std::make_unique<btSphereShape>(std::max(0.001f, std::fabs(sp->radius()) * std::max({s.x, s.y, s.z})));
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    float along, across;
    axisScale(cap->direction(), along, across);
    const float rad = std::max(0.001f, cap->radius() * across);
    // Our height includes the round caps, Bullet's does not: height 2 with radius 0.5 leaves a
    // middle of 1. A height below two radii gives 0, which is a sphere.
    const float len = std::max(0.0f, cap->height() * along - 2 * rad);
    if (cap->direction() == 0) r.shape = std::make_unique<btCapsuleShapeX>(rad, len);
    else if (cap->direction() == 2) r.shape = std::make_unique<btCapsuleShapeZ>(rad, len);
    else r.shape = std::make_unique<btCapsuleShape>(rad, len);
  } else if (auto* cyl = dynamic_cast<const CylinderCollider*>(&c)) {
    float along, across;
    axisScale(cyl->direction(), along, across);
    const float rad = std::max(0.001f, cyl->radius() * across), half = std::max(0.001f, cyl->height() * along * 0.5f);
    if (cyl->direction() == 0) r.shape = std::make_unique<btCylinderShapeX>(btVector3(half, rad, rad));
    else if (cyl->direction() == 2) r.shape = std::make_unique<btCylinderShapeZ>(btVector3(rad, rad, half));
    else r.shape = std::make_unique<btCylinderShape>(btVector3(rad, half, rad));
  } else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
    if (m->vertices().empty()) {
      Log::warning("mesh collider on " + where + " has no mesh; it takes no part");
      return false;
    }
    if (m->convex()) {
      auto hull = std::make_unique<btConvexHullShape>();
      // Passing false puts off the bounds update, which would otherwise run over the points again
      // for each one added.
      for (Vec3 v : m->vertices()) hull->addPoint(bt(v * s), false);
      // Hulls grow by their margin; keep it small so surfaces sit where the mesh says.
      hull->setMargin(0.01f);
      // Must follow both the points and the margin, since the cached bounds include them.
      hull->recalcLocalAabb();
      r.shape = std::move(hull);
    } else {
      if (onBody) {
        Log::warning("non-convex mesh collider on " + where +
                     " is part of a rigid body; only static meshes may be concave, it takes no part");
        return false;
      }
      if (m->indices().size() < 3 || m->indices().size() % 3 != 0) {
        Log::warning("mesh collider on " + where + ": index count " + std::to_string(m->indices().size()) +
                     " is not a positive multiple of 3");
        return false;
      }
      r.mesh = std::make_unique<btTriangleMesh>(true, false);
      for (size_t i = 0; i + 2 < m->indices().size(); i += 3) {
        const uint32_t i0 = m->indices()[i], i1 = m->indices()[i + 1], i2 = m->indices()[i + 2];
        if (i0 >= m->vertices().size() || i1 >= m->vertices().size() || i2 >= m->vertices().size()) {
          Log::warning("mesh collider on " + where + ": index out of range at " + std::to_string(i));
          // Drops the half-filled mesh so that a refused collider returns no triangles.
          r.mesh.reset();
          return false;
        }
        r.mesh->addTriangle(bt(m->vertices()[i0] * s), bt(m->vertices()[i1] * s), bt(m->vertices()[i2] * s), false);
      }
      // The shape keeps a pointer to the mesh and does not own it.
      r.shape = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true);
    }
  } else if (auto* t = dynamic_cast<const TerrainCollider*>(&c)) {
    if (onBody) {
      Log::warning("terrain collider on " + where + " is part of a rigid body; terrains are static, it takes no part");
      return false;
    }
    // The product is taken in size_t so that large grids do not overflow int.
    if (t->columns() < 2 || t->rows() < 2 ||
        t->heights().size() != static_cast<size_t>(t->columns()) * static_cast<size_t>(t->rows())) {
      Log::warning("terrain collider on " + where + ": needs at least 2 x 2 samples and columns x rows heights");
      return false;
    }
    // Bullet reads the samples through a pointer, so the shape needs a copy that stays with it.
    // Moving the vector later keeps its buffer, and so the pointer, valid.
    r.heights = t->heights();
    float lo = r.heights[0], hi = r.heights[0];
    for (float h : r.heights) lo = std::min(lo, h), hi = std::max(hi, h);
    auto hf =
        std::make_unique<btHeightfieldTerrainShape>(t->columns(), t->rows(), r.heights.data(), 1.0f, lo, hi, 1, PHY_FLOAT, false);
    // The height field has its samples one unit apart, so the cell size goes in here together with
    // the scale.
    hf->setLocalScaling(btVector3(t->cellSize() * s.x, s.y, t->cellSize() * s.z));
    r.shape = std::move(hf);
    // Bullet centres a height field on its bounds; ours has its first sample at the origin.
    const Vec3 mid((t->columns() - 1) * t->cellSize() * 0.5f, (lo + hi) * 0.5f, (t->rows() - 1) * t->cellSize() * 0.5f);
    // With 5 columns, cell size 2 and heights from 0 to 6, the middle is at x = 4 and y = 3;
    // shifting by it puts the first sample back at the collider's centre.
    r.offset.setOrigin(r.offset.getOrigin() + bt(mid * s));
  } else {
    Log::warning("collider on " + where + " is of an unknown kind");
    return false;
  }
  return true;
}

// On failure the record's offset is still updated, but its shape, mesh and heights are not
// touched.
bool Physics::Impl::buildShape(ColRec& r, bool onBody) {
  BulletShape s;
  const bool made = makeBulletShape(*r.collider, onBody, s);
  r.shapeOffset = s.offset;
  if (!made) return false;
  // The shape goes first, so that an old one is destroyed while the mesh and heights it points to
  // still exist.
  r.shape = std::move(s.shape);
  r.mesh = std::move(s.mesh);
  r.heights = std::move(s.heights);
  return true;
}

}  // namespace farm
