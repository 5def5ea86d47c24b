#include "bench/plain_copy.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"

namespace farm {

namespace {
btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace

struct PlainCopy::Impl {
  explicit Impl(World& w) {
    world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, &solver_, &config_);
    world_->setGravity({0, -9.81f, 0});
    for (GameObject* root : w.rootObjects()) visit(*root);
    for (auto& [go, body] : bodies_) addBody(*go, body);
  }
  ~Impl() {
    for (int i = world_->getNumCollisionObjects() - 1; i >= 0; --i)
      world_->removeCollisionObject(world_->getCollisionObjectArray()[i]);
  }

  void step() {
    for (const Wheel& wh : wheels_) {
      const btTransform& t = wh.body->getWorldTransform();
      const btVector3 from = t * wh.local;
      const btVector3 to = from - t.getBasis().getColumn(1) * wh.length;
      btCollisionWorld::ClosestRayResultCallback hit(from, to);
      world_->rayTest(from, to, hit);
      if (!hit.hasHit()) continue;
      const float compression = (1 - hit.m_closestHitFraction) * wh.length;
      const btVector3 rel = from - t.getOrigin();
      const float speed = wh.body->getVelocityInLocalPoint(rel).dot(hit.m_hitNormalWorld);
      const float force = std::max(0.0f, wh.spring * compression - wh.damper * speed);
      wh.body->activate();
      wh.body->applyForce(hit.m_hitNormalWorld * force, rel);
    }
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

  std::unique_ptr<btCollisionShape> shapeOf(Collider& c, Vec3 scale) {
    std::unique_ptr<btCollisionShape> s;
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
      s = std::make_unique<btBoxShape>(bt(b->size() * 0.5f));
    } else if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
      s = std::make_unique<btSphereShape>(sp->radius());
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
      const float h = std::max(0.0f, cap->height() - 2 * cap->radius());
      if (cap->direction() == 0) s = std::make_unique<btCapsuleShapeX>(cap->radius(), h);
      else if (cap->direction() == 2) s = std::make_unique<btCapsuleShapeZ>(cap->radius(), h);
      else s = std::make_unique<btCapsuleShape>(cap->radius(), h);
    } else if (auto* cy = dynamic_cast<CylinderCollider*>(&c)) {
      const btVector3 half(cy->radius(), cy->height() * 0.5f, cy->radius());
      if (cy->direction() == 0) s = std::make_unique<btCylinderShapeX>(btVector3(half.y(), half.x(), half.z()));
      else if (cy->direction() == 2) s = std::make_unique<btCylinderShapeZ>(btVector3(half.x(), half.z(), half.y()));
      else s = std::make_unique<btCylinderShape>(half);
    } else if (auto* m = dynamic_cast<MeshCollider*>(&c)) {
      auto hull = std::make_unique<btConvexHullShape>();
      for (Vec3 v : m->vertices()) hull->addPoint(bt(v), false);
      hull->recalcLocalAabb();
      s = std::move(hull);
    } else {
      return nullptr;
    }
    s->setLocalScaling(bt(scale));
    return s;
  }

  void visit(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (Collider* c : o.getComponents<Collider>()) {
      if (!c->inWorld()) continue;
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
    auto shape = shapeOf(c, t.lossyScale());
    if (!shape) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape.get());
    obj->setWorldTransform(btTransform(bt(t.rotation()), bt(t.position() + t.rotation() * (c.center() * t.lossyScale()))));
    if (c.isTrigger()) {
      obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      ++triggers_;
    }
    world_->addCollisionObject(obj.get());
    shapes_.push_back(std::move(shape));
    statics_.push_back(std::move(obj));
  }

  void addBody(GameObject& go, Pending& p) {
    Rigidbody& rb = *go.getComponent<Rigidbody>();
    const Transform& bt0 = go.transform();
    const Quat inv = glm::inverse(bt0.rotation());
    auto compound = std::make_unique<btCompoundShape>();
    for (auto& [c, o] : p.parts) {
      const Transform& t = o->transform();
      auto shape = shapeOf(*c, t.lossyScale());
      if (!shape) continue;
      const Vec3 world = t.position() + t.rotation() * (c->center() * t.lossyScale());
      compound->addChildShape(btTransform(bt(inv * t.rotation()), bt(inv * (world - bt0.position()))), shape.get());
      if (c->isTrigger()) ++triggers_;
      shapes_.push_back(std::move(shape));
    }
    const float mass = rb.isKinematic() ? 0 : rb.mass();
    btVector3 inertia(0, 0, 0);
    if (mass > 0) compound->calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(mass, nullptr, compound.get(), inertia);
    body->setWorldTransform(btTransform(bt(bt0.rotation()), bt(bt0.position())));
    if (rb.isKinematic()) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    world_->addRigidBody(body.get());
    for (WheelCollider* wc : pendingWheels_) {
      const Rigidbody* owner = nullptr;
      for (const Transform* t = &wc->gameObject().transform(); t && !owner; t = t->parent())
        owner = t->gameObject().getComponent<Rigidbody>();
      if (owner != &rb) continue;
      const Vec3 local = inv * (wc->gameObject().transform().position() - bt0.position());
      wheels_.push_back({body.get(), bt(local), wc->suspensionDistance + wc->radius, wc->spring, wc->damper});
    }
    shapes_.push_back(std::move(compound));
    rigid_.push_back(std::move(body));
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::pair<GameObject*, Pending>> bodies_;
  std::vector<WheelCollider*> pendingWheels_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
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
