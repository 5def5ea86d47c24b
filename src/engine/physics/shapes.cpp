// A collider's Bullet shape.
#include "engine/physics/internal.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace farm {

namespace {

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

bool Physics::Impl::buildShape(ColRec& r, bool onBody) {
  Collider& c = *r.collider;
  const Vec3 s = glm::abs(c.transform().lossyScale());
  r.shapeOffset = btTransform(btQuaternion::getIdentity(), bt(c.center() * c.transform().lossyScale()));
  const std::string where = c.gameObject().path();
  auto axisScale = [&](int axis, float& along, float& across) {
    along = s[axis];
    across = maxAbs(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  };
  if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
    btVector3 half = bt(glm::abs(b->size_) * s * 0.5f);
    half.setMax(btVector3(0.001f, 0.001f, 0.001f));
    r.shape = std::make_unique<btBoxShape>(half);
  } else if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
    r.shape = std::make_unique<btSphereShape>(std::max(0.001f, std::fabs(sp->radius_) * std::max({s.x, s.y, s.z})));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    float along, across;
    axisScale(cap->direction_, along, across);
    const float rad = std::max(0.001f, cap->radius_ * across);
    const float len = std::max(0.0f, cap->height_ * along - 2 * rad);
    if (cap->direction_ == 0) r.shape = std::make_unique<btCapsuleShapeX>(rad, len);
    else if (cap->direction_ == 2) r.shape = std::make_unique<btCapsuleShapeZ>(rad, len);
    else r.shape = std::make_unique<btCapsuleShape>(rad, len);
  } else if (auto* cyl = dynamic_cast<CylinderCollider*>(&c)) {
    float along, across;
    axisScale(cyl->direction_, along, across);
    const float rad = std::max(0.001f, cyl->radius_ * across), half = std::max(0.001f, cyl->height_ * along * 0.5f);
    if (cyl->direction_ == 0) r.shape = std::make_unique<btCylinderShapeX>(btVector3(half, rad, rad));
    else if (cyl->direction_ == 2) r.shape = std::make_unique<btCylinderShapeZ>(btVector3(rad, rad, half));
    else r.shape = std::make_unique<btCylinderShape>(btVector3(rad, half, rad));
  } else if (auto* m = dynamic_cast<MeshCollider*>(&c)) {
    if (m->vertices_.empty()) {
      Log::warning("mesh collider on " + where + " has no mesh; it takes no part");
      return false;
    }
    if (m->convex_) {
      auto hull = std::make_unique<btConvexHullShape>();
      for (Vec3 v : m->vertices_) hull->addPoint(bt(v * s), false);
      // Hulls grow by their margin; keep it small so surfaces sit where the mesh says.
      hull->setMargin(0.01f);
      hull->recalcLocalAabb();
      r.shape = std::move(hull);
    } else {
      if (onBody) {
        Log::warning("non-convex mesh collider on " + where +
                     " is part of a rigid body; only static meshes may be concave, it takes no part");
        return false;
      }
      if (m->indices_.size() < 3 || m->indices_.size() % 3 != 0) {
        Log::warning("mesh collider on " + where + ": index count " + std::to_string(m->indices_.size()) +
                     " is not a positive multiple of 3");
        return false;
      }
      r.mesh = std::make_unique<btTriangleMesh>(true, false);
      for (size_t i = 0; i + 2 < m->indices_.size(); i += 3) {
        const uint32_t i0 = m->indices_[i], i1 = m->indices_[i + 1], i2 = m->indices_[i + 2];
        if (i0 >= m->vertices_.size() || i1 >= m->vertices_.size() || i2 >= m->vertices_.size()) {
          Log::warning("mesh collider on " + where + ": index out of range at " + std::to_string(i));
          r.mesh.reset();
          return false;
        }
        r.mesh->addTriangle(bt(m->vertices_[i0] * s), bt(m->vertices_[i1] * s), bt(m->vertices_[i2] * s), false);
      }
      r.shape = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true);
    }
  } else if (auto* t = dynamic_cast<TerrainCollider*>(&c)) {
    if (onBody) {
      Log::warning("terrain collider on " + where + " is part of a rigid body; terrains are static, it takes no part");
      return false;
    }
    if (t->columns_ < 2 || t->rows_ < 2 ||
        t->heights_.size() != static_cast<size_t>(t->columns_) * static_cast<size_t>(t->rows_)) {
      Log::warning("terrain collider on " + where + ": needs at least 2 x 2 samples and columns x rows heights");
      return false;
    }
    r.heights = t->heights_;
    float lo = r.heights[0], hi = r.heights[0];
    for (float h : r.heights) lo = std::min(lo, h), hi = std::max(hi, h);
    auto hf =
        std::make_unique<btHeightfieldTerrainShape>(t->columns_, t->rows_, r.heights.data(), 1.0f, lo, hi, 1, PHY_FLOAT, false);
    hf->setLocalScaling(btVector3(t->cellSize_ * s.x, s.y, t->cellSize_ * s.z));
    r.shape = std::move(hf);
    // Bullet centres a height field on its bounds; ours has its first sample at the origin.
    const Vec3 mid((t->columns_ - 1) * t->cellSize_ * 0.5f, (lo + hi) * 0.5f, (t->rows_ - 1) * t->cellSize_ * 0.5f);
    r.shapeOffset.setOrigin(r.shapeOffset.getOrigin() + bt(mid * s));
  } else {
    Log::warning("collider on " + where + " is of an unknown kind");
    return false;
  }
  return true;
}

}  // namespace farm
