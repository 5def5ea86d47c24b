/*
 * Copies the active colliders, bodies and wheels of a loaded World into a separate Bullet world
 * and steps that copy by itself. The constructor walks the object tree first: static colliders go
 * into the Bullet world at once, while body parts and wheels are only gathered. A second pass then
 * builds each body and ties its wheels to it. From then on step() works on the copied values
 * alone, so objects moved in the World later do not move here. Impl's lists own the shapes and
 * objects, and Bullet holds plain pointers to them.
 */
#include "bench/plain_copy.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/bullet_shape.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"

namespace farm {

namespace {
btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }

// Allows 1e-6 of rounding, since multiplying a pose by its own inverse seldom gives an exact
// identity.
bool nearIdentity(const btTransform& t) {
  constexpr btScalar eps = 1e-6f;
  if (t.getOrigin().length2() > eps * eps) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(t.getBasis()[i][j] - (i == j ? 1.0f : 0.0f)) > eps) return false;
  return true;
}

// A wheel's ray sees solids only, and not its own body, as the engine's wheels do.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* own)
      : ClosestRayResultCallback(from, to), own_(own) {}
  // Static triggers carry the no-contact flag and are passed through, so a wheel does not stand on
  // a zone. The base class still applies its collision group filter.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == own_ || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  const btCollisionObject* own_;
};

}  // namespace

struct PlainCopy::Impl {
  explicit Impl(World& w) {
    world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, &solver_, &config_);
    world_->setGravity({0, -9.81f, 0});
    // Resting and static objects keep their bounds, as in the engine's world.
    world_->setForceUpdateAllAabbs(false);
    for (GameObject* root : w.rootObjects()) visit(*root);
    // Needs the finished walk: a body's parts and wheels may sit on any object below it.
    for (auto& [go, body] : bodies_) addBody(*go, body);
  }
  // The lists of bodies and shapes are declared after world_ and so are destroyed before it.
  // Taking the objects out first keeps the world from touching freed ones; going from the back
  // keeps the remaining indices valid while the array shrinks.
  ~Impl() {
    for (int i = world_->getNumCollisionObjects() - 1; i >= 0; --i)
      world_->removeCollisionObject(world_->getCollisionObjectArray()[i]);
  }

  void step() {
    for (const Wheel& wh : wheels_) {
      // A resting body stays at rest: the engine's wheels push no sleeping body either.
      if (!wh.body->isActive()) continue;
      const btTransform& t = wh.body->getWorldTransform();
      const btVector3 from = t * wh.local;
      // Down is the body's own down, so the ray tilts with the vehicle.
      const btVector3 to = from - t.getBasis().getColumn(1) * wh.length;
      WheelRay hit(from, to, wh.body);
      world_->rayTest(from, to, hit);
      if (!hit.hasHit()) continue;
      // The part of the ray beyond the hit is how far the spring is pressed in: with a length of
      // 0.8 and a hit at fraction 0.75 that is 0.2.
      const float compression = (1 - hit.m_closestHitFraction) * wh.length;
      const btVector3 rel = from - t.getOrigin();
      const float speed = wh.body->getVelocityInLocalPoint(rel).dot(hit.m_hitNormalWorld);
      // Speed is positive when the body moves away from the ground, which lowers the push. The
      // clamp at zero keeps a wheel from pulling the body down.
      const float force = std::max(0.0f, wh.spring * compression - wh.damper * speed);
      wh.body->applyForce(hit.m_hitNormalWorld * force, rel);
    }
    // Zero substeps makes Bullet take one step of exactly this length instead of collecting time.
    // It also clears the applied forces, so the wheels must push again before each step.
    world_->stepSimulation(Time::kFixedDeltaTime, 0);
  }

  struct Pending {
    std::vector<std::pair<Collider*, GameObject*>> parts;
  };
  struct Wheel {
    btRigidBody* body;
    btVector3 local;
    float length, spring, damper;
  };

  // The engine's own mapping, so the copy collides what the engine collides: meshes as
  // meshes, the ground included.
  btCollisionShape* shapeOf(const Collider& c, bool onBody, btTransform& offset) {
    BulletShape s;
    if (!makeBulletShape(c, onBody, s)) return nullptr;
    offset = s.offset;
    // The list owns the shape. The returned pointer survives growth of the list, because the shape
    // itself lives on the heap.
    shapes_.push_back(std::move(s));
    return shapes_.back().shape.get();
  }

  // An inactive object drops its whole subtree. A body enters the copy only through a collider
  // found here, so a Rigidbody without one is left out, and its wheels with it.
  void visit(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (Collider* c : o.getComponents<Collider>()) {
      if (!c->inWorld()) continue;
      // Counted before the shape is made, so a collider that yields no shape is still in the
      // total.
      ++colliders_;
      Rigidbody* rb = c->attachedRigidbody();
      if (rb) {
        auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& b) { return b.first == &rb->gameObject(); });
        if (it == bodies_.end()) it = bodies_.insert(bodies_.end(), {&rb->gameObject(), {}});
        it->second.parts.push_back({c, &o});
        continue;
      }
      addStatic(*c, o);
    }
    for (WheelCollider* wc : o.getComponents<WheelCollider>()) pendingWheels_.push_back(wc);
    for (Transform* child : o.transform().children()) visit(child->gameObject());
  }

  void addStatic(Collider& c, GameObject& o) {
    const Transform& t = o.transform();
    btTransform offset;
    btCollisionShape* shape = shapeOf(c, false, offset);
    if (!shape) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape);
    obj->setWorldTransform(btTransform(bt(t.rotation()), bt(t.position())) * offset);
    // Static objects never wake, as in the engine's world.
    obj->setActivationState(ISLAND_SLEEPING);
    if (c.isTrigger()) {
      obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      ++triggers_;
    }
    world_->addCollisionObject(obj.get());
    statics_.push_back(std::move(obj));
  }

  void addBody(GameObject& go, Pending& p) {
    Rigidbody& rb = *go.getComponent<Rigidbody>();
    const Transform& bt0 = go.transform();
    const Quat inv = glm::inverse(bt0.rotation());
    auto compound = std::make_unique<btCompoundShape>();
    const btTransform invBody = btTransform(bt(bt0.rotation()), bt(bt0.position())).inverse();
    for (auto& [c, o] : p.parts) {
      const Transform& t = o->transform();
      btTransform offset;
      btCollisionShape* shape = shapeOf(*c, true, offset);
      if (!shape) continue;
      // Part pose in the body's frame: undo the body's pose, apply the part's, then the shape's
      // own offset.
      compound->addChildShape(invBody * btTransform(bt(t.rotation()), bt(t.position())) * offset, shape);
      if (c->isTrigger()) ++triggers_;
    }
    // Bullet takes mass 0 as immovable, which a kinematic body needs; its inertia then stays zero
    // too.
    const float mass = rb.isKinematic() ? 0 : rb.mass();
    // A body of one part on its origin collides as that part, as any Bullet user would have it.
    btCollisionShape* shape = compound.get();
    if (compound->getNumChildShapes() == 1 && nearIdentity(compound->getChildTransform(0))) shape = compound->getChildShape(0);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) compound->calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(mass, nullptr, shape, inertia);
    body->setWorldTransform(btTransform(bt(bt0.rotation()), bt(bt0.position())));
    // Bodies sleep as the engine's do; kinematic ones never.
    body->setSleepingThresholds(0.2f, 0.25f);
    if (rb.isKinematic()) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    world_->addRigidBody(body.get());
    for (WheelCollider* wc : pendingWheels_) {
      const Rigidbody* owner = nullptr;
      // The nearest Rigidbody at or above the wheel owns it, so a wheel under a nested body does
      // not go to the outer one.
      for (const Transform* t = &wc->gameObject().transform(); t && !owner; t = t->parent())
        owner = t->gameObject().getComponent<Rigidbody>();
      if (owner != &rb) continue;
      const Vec3 local = inv * (wc->gameObject().transform().position() - bt0.position());
      wheels_.push_back({body.get(), bt(local), wc->suspensionDistance + wc->radius, wc->spring, wc->damper});
    }
    // Kept even when the body collides as its single part; otherwise Bullet still points at the
    // compound.
    compounds_.push_back(std::move(compound));
    rigid_.push_back(std::move(body));
  }

  // Declared before world_, which keeps pointers to these four and must be destroyed before them.
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::pair<GameObject*, Pending>> bodies_;
  std::vector<WheelCollider*> pendingWheels_;
  std::vector<BulletShape> shapes_;
  std::vector<std::unique_ptr<btCompoundShape>> compounds_;
  std::vector<std::unique_ptr<btCollisionObject>> statics_;
  std::vector<std::unique_ptr<btRigidBody>> rigid_;
  std::vector<Wheel> wheels_;
  int colliders_ = 0, triggers_ = 0;
};

PlainCopy::PlainCopy(World& w) : impl_(std::make_unique<Impl>(w)) {}
PlainCopy::~PlainCopy() = default;
void PlainCopy::step() { impl_->step(); }
int PlainCopy::bodies() const { return static_cast<int>(impl_->rigid_.size()); }
int PlainCopy::colliders() const { return impl_->colliders_; }
int PlainCopy::triggers() const { return impl_->triggers_; }
int PlainCopy::wheels() const { return static_cast<int>(impl_->wheels_.size()); }

}  // namespace farm
