// Private to engine/physics: the Bullet side of the physics world. Nothing outside this
// folder includes it.
//
// Two Bullet worlds: the dynamics world holds solid colliders (bodies as compounds, or as
// their one part's shape when it sits on the mass frame; static colliders one object each);
// a plain collision world holds trigger volumes plus one mirror per solid collider of a
// body (and, once a trigger rides on a body, per static solid).
// Triggers never enter the dynamics world, so they cost no solver time, never stop a wheel
// ray, and their overlaps come from contact manifolds (depth < 0), not bounding boxes.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/physics.h"

namespace farm {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Dynamics world groups.
enum : int { kGroupDynamic = 1, kGroupStatic = 2, kGroupKinematic = 4 };
// Trigger world groups: static trigger, trigger on a body, mirror of a body's solid,
// static solid.
enum : int { kTrigStatic = 1, kTrigBody = 2, kMirrorBody = 4, kMirrorStatic = 8 };

enum : int { kUserBody = 1, kUserCollider = 2 };

struct BodyRec;

struct ColRec {
  Collider* collider = nullptr;
  uint64_t serial = 0;
  bool built = false;
  BodyRec* body = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::vector<float> heights;
  std::unique_ptr<btCollisionObject> solid;              // static solid, in the dynamics world
  std::unique_ptr<btCollisionObject> ghost;              // in the trigger world
  btTransform shapeOffset = btTransform::getIdentity();  // shape frame in the collider's frame
  btTransform inBody = btTransform::getIdentity();       // shape frame in the body's mass frame
  int child = -1;                                        // index in the body's compound
  uint64_t stamp = 0;
  int layer = 0;
  Transform* watched = nullptr;  // a static's transform, watched for moves
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColRec*> solids;  // compound child order
  std::vector<ColRec*> triggers;
  std::vector<WheelCollider*> wheels;
  Vec3 com{0.0f};
  uint64_t stamp = 0;
  bool dirty = true;
  bool inWorld = false;
  bool placeholder = false;
  bool single = false;  // collides as its one part's shape, not the compound
  bool kinematicInWorld = false;
  int groundedWheels = 0;
  bool kinematicMoved = false;   // its transform moved since the last step
  bool listed = false;           // a watched transform of it was written
  bool activeInStep = true;      // awake when the last step began
  Transform* watched = nullptr;  // its object's transform
};

// Pose of a transform as a Bullet transform (scale dropped).
btTransform poseOf(const Transform& t);

// What a ray saw, before it is turned into a RaycastHit.
struct RawHit {
  ColRec* rec = nullptr;
  float fraction = 1;
  btVector3 point, normal;
};

BodyRec* bodyRecOf(const Rigidbody& rb);
ColRec* colRecOf(const Collider& c);

// Closest solid hit for a wheel: skips triggers (they live elsewhere) and `exclude`.
bool castSolidRay(Physics::Impl& im, const btVector3& from, const btVector3& to, const btRigidBody* exclude, RawHit& out);
btDiscreteDynamicsWorld& dynamicsWorld(Physics::Impl& im);
// Settles colliders and bodies added, removed or moved since the last step.
void syncWorld(Physics::Impl& im);
World& worldOf(Physics::Impl& im);

std::vector<WheelCollider*>& wheelsOf(Physics::Impl& im);
std::vector<CharacterJoint*>& jointsOf(Physics::Impl& im);
// Makes or remakes joints whose settings or bodies changed (after bodies are settled).
void syncJoints(Physics::Impl& im);

// Wheel and joint hooks (wheel.cpp, character.cpp).
void stepWheels(Physics::Impl& im, std::vector<BodyRec*>& bodies, float dt);
// A body of the joint left the world: the joint is gone with it.
void characterJointLost(CharacterJoint& j);

}  // namespace farm
