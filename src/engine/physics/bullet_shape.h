// A collider's shape in Bullet's terms, in the collider's own frame with its object's scale
// applied. The physics world builds every collider's shape here, and so do the bench's plain
// Bullet copies of a scene, so both sides collide the same shapes.
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace farm {

class Collider;

struct BulletShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;             // a concave mesh's triangles (the shape reads them)
  std::vector<float> heights;                       // a terrain's samples (likewise)
  btTransform offset = btTransform::getIdentity();  // the shape's frame in the collider's frame
};

// False, with a warning naming the collider's object, for a shape that cannot take part: an
// empty or broken mesh, a concave mesh or a terrain that is part of a body (`onBody`), an
// unknown kind.
bool makeBulletShape(const Collider& c, bool onBody, BulletShape& out);

}  // namespace farm
