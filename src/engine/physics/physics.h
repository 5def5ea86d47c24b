// Rigid bodies, colliders, trigger volumes, contacts and scene queries.
//
// Owns: the physics world (a Subsystem of the World, made on first use by Physics::of) and
// every Bullet object behind the components here; no Bullet type leaves this folder.
// Lifetime: a Collider or Rigidbody takes part while it is live (enabled, on an active
// object, not destroyed); going live adds it, leaving removes it at once with no exit
// events. Colliders on child objects of a body are parts of that body (one compound), each
// keeping its own object, tag and layer.
// Steps: fixed 0.02 s of scaled time, called by the frame loop after the behaviours'
// physicsStep. Order inside a step: pick up transforms moved by game code (kinematic
// bodies follow theirs, dynamic ones are teleported keeping their velocity; static
// colliders' transforms are watched, so only the moved ones are looked at), wheels apply
// their forces, the solver steps, body poses are written back, trigger overlaps are found,
// then trigger and contact callbacks run (collected first, so callbacks may destroy,
// disable or move anything). Pairs are ordered by when their colliders joined the world.
// Contact stays are not sent while neither body is awake (resting piles stay quiet);
// enters and exits always are.
// Shapes take their object's scale when they are made; a later scale change shows after
// the next size, centre or trigger write.
// Units: metres, kilograms, seconds, newtons; angles in degrees at this API.
// Must not touch: game code, rendering, input.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace farm {

class Registry;
class Rigidbody;
class Collider;
class WheelCollider;
class CharacterJoint;
class CharacterController;
struct BodyRec;
struct ColRec;

// One point of a solid contact. `normal` points from the other collider towards this one.
struct ContactPoint {
  Vec3 point{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float separation = 0;  // negative when penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// A solid contact as one side sees it. Transient: valid for the callback only.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body, if any
  GameObject* gameObject = nullptr;
  Vec3 relativeVelocity{0.0f};  // other's velocity minus ours at the first point
  std::vector<ContactPoint> contacts;
};

struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0;
  Collider* collider = nullptr;  // valid for the current call only
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

enum class ForceMode : int { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void setMass(float kg);  // > 0, else refused with a warning
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);

  // In the object's local coordinates. Setting it never moves the body.
  Vec3 centerOfMass() const;
  void setCenterOfMass(Vec3 local);
  Vec3 worldCenterOfMass() const;

  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(Vec3 w);
  Vec3 pointVelocity(Vec3 worldPoint) const;

  void addTorque(Vec3 t, ForceMode mode = ForceMode::Force);

  bool isSleeping() const;
  void sleep();
  void wakeUp();

 protected:
  void onLiveChanged(bool live) override;

 private:
  friend class Physics;
  friend void registerPhysicsTypes(Registry&);
  friend BodyRec* bodyRecOf(const Rigidbody&);
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  bool comSet_ = false;
  Vec3 com_{0.0f};
  void* rec_ = nullptr;  // the physics world's record while live
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return trigger_; }
  void setTrigger(bool on);
  // Offset of the shape in the object's local coordinates.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c);
  float friction() const { return friction_; }
  void setFriction(float f);
  float bounciness() const { return bounciness_; }
  // The body this collider is part of, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  // True while it takes part in the world (live and picked up by the physics world).
  bool inWorld() const { return rec_ != nullptr; }

 protected:
  Collider() = default;
  void onLiveChanged(bool live) override;
  // Shape, geometry changed: rebuild it at the next step or query.
  void shapeChanged();

 private:
  friend class Physics;
  friend void registerPhysicsTypes(Registry&);
  friend ColRec* colRecOf(const Collider&);
  bool trigger_ = false;
  Vec3 center_{0.0f};
  float friction_ = 0.6f;
  float bounciness_ = 0;
  void* rec_ = nullptr;
  bool pending_ = false;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size() const { return size_; }
  void setSize(Vec3 s);

 private:
  friend class Physics;
  friend void registerPhysicsTypes(Registry&);
  Vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r);

 private:
  friend class Physics;
  friend void registerPhysicsTypes(Registry&);
  float radius_ = 0.5f;
};

// A round shape along one local axis: 0 = x, 1 = y (default), 2 = z. Height is the full
// length (for a capsule, caps included).
class AxisCollider : public Collider {
 public:
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void setRadius(float r);
  void setHeight(float h);
  void setDirection(int axis);

 protected:
  explicit AxisCollider(float height) : height_(height) {}

 private:
  friend class Physics;
  friend void registerPhysicsTypes(Registry&);
  float radius_ = 0.5f;
  float height_;
  int direction_ = 1;
};

class CapsuleCollider final : public AxisCollider {
 public:
  CapsuleCollider() : AxisCollider(2.0f) {}
};

class CylinderCollider final : public AxisCollider {
 public:
  CylinderCollider() : AxisCollider(1.0f) {}
};

// A triangle mesh in the object's local coordinates. Convex: the hull of the vertices (may
// be on a dynamic body). Not convex: a static triangle mesh (on a body it is refused).
class MeshCollider final : public Collider {
 public:
  bool convex() const { return convex_; }
  void setConvex(bool on);
  void setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

 private:
  friend class Physics;
  friend void registerPhysicsTypes(Registry&);
  bool convex_ = false;
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> indices_;
};

// A height field: `columns` x `rows` samples, `cellSize` metres apart, x then z, its
// corner at the object's origin (plus center). Static only.
class TerrainCollider final : public Collider {
 public:
  void setHeights(int columns, int rows, float cellSize, std::vector<float> heights);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  float cellSize() const { return cellSize_; }
  const std::vector<float>& heights() const { return heights_; }

 private:
  friend class Physics;
  friend void registerPhysicsTypes(Registry&);
  int columns_ = 0, rows_ = 0;
  float cellSize_ = 1;
  std::vector<float> heights_;
};

// The physics world of one World.
class Physics final : public Subsystem {
 public:
  Physics();
  ~Physics() override;

  // The World's physics, made and installed on first use.
  static Physics& of(World& w);

  Vec3 gravity() const;
  void setGravity(Vec3 g);

  // Nearest hit along the ray (direction need not be unit length). Trigger volumes are
  // hit unless hitTriggers is false; disabled colliders never are.
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = 1e6f, uint32_t layerMask = kDefaultRaycastMask,
               bool hitTriggers = true);
  // Every hit along the ray, nearest first.
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = 1e6f,
                                     uint32_t layerMask = kDefaultRaycastMask, bool hitTriggers = true);
  // Colliders overlapping the sphere or box, in registration order.
  std::vector<Collider*> overlapSphere(Vec3 center, float radius, uint32_t layerMask = kDefaultRaycastMask);
  std::vector<Collider*> overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation = Quat(1, 0, 0, 0),
                                    uint32_t layerMask = kDefaultRaycastMask);
  // World-aligned box around the collider's shape as it stands now; false while the
  // collider is not in the world.
  bool bounds(const Collider& c, Vec3& lo, Vec3& hi);

  long long stepCount() const;
  // Collider pairs touching a trigger volume after the last step.
  size_t touchingTriggerPairs() const;
  // Deepest penetration of a body into static colliders (the ground) in the last step, m.
  float lastMaxPenetration() const;
  // The lowest point of every static solid collider (the level's ground and scenery), y in
  // metres; false when there is none.
  bool lowestStaticPoint(float& y);

  void physicsStep(World& w, float dt) override;
  void sceneUnloading(World& w) override;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

void registerPhysicsTypes(Registry& r);

}  // namespace farm
