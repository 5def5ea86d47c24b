// Rigid bodies: their compound of parts, mass frame and world membership.
#include "engine/physics/internal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace farm {

namespace {

// Within float noise of the identity (poses come back from a round trip through the object).
bool isIdentity(const btTransform& t) {
  constexpr btScalar eps = 1e-6f;
  if (t.getOrigin().length2() > eps * eps) return false;
  const btMatrix3x3& m = t.getBasis();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(m[i][j] - (i == j ? 1.0f : 0.0f)) > eps) return false;
  return true;
}

}  // namespace

BodyRec& Physics::Impl::addBody(Rigidbody& rb) {
  auto rec = std::make_unique<BodyRec>();
  rec->rb = &rb;
  rec->compound = std::make_unique<btCompoundShape>(false);
  rec->motion = std::make_unique<btDefaultMotionState>();
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, rec->motion.get(), &placeholder);
  rec->body = std::make_unique<btRigidBody>(info);
  rec->body->setUserPointer(rec.get());
  rec->body->setUserIndex(kUserBody);
  rec->body->setSleepingThresholds(0.2f, 0.25f);
  BodyRec& r = *rec;
  r.watched = &rb.transform();
  watchBody(r.watched, &r);
  bodies.push_back(std::move(rec));
  topologyDirty = true;
  return r;
}

void Physics::Impl::watchBody(Transform* t, BodyRec* b) {
  t->addWatch();
  bodyWatch.emplace(t, b);
}

void Physics::Impl::unwatchBody(Transform* t, BodyRec* b, bool alive) {
  auto [lo, hi] = bodyWatch.equal_range(t);
  for (auto it = lo; it != hi; ++it)
    if (it->second == b) {
      bodyWatch.erase(it);
      break;
    }
  if (alive) t->removeWatch();
}

void Physics::Impl::removeBody(BodyRec& b, bool alive) {
  for (ColRec* c : std::vector<ColRec*>(b.solids)) unplace(*c, alive);
  for (ColRec* c : std::vector<ColRec*>(b.triggers)) unplace(*c, alive);
  unwatchBody(b.watched, &b, alive);
  removeConstraintsOf(b);
  if (b.inWorld) dyn.removeRigidBody(b.body.get());
  b.rb->rec_ = nullptr;
  for (size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i].get() == &b) {
      bodies.erase(bodies.begin() + static_cast<long>(i));
      break;
    }
  topologyDirty = true;
}

void Physics::Impl::removeConstraintsOf(BodyRec& b) {
  for (int i = b.body->getNumConstraintRefs() - 1; i >= 0; --i) {
    btTypedConstraint* c = b.body->getConstraintRef(i);
    dyn.removeConstraint(c);
    if (auto* owner = static_cast<CharacterJoint*>(c->getUserConstraintPtr())) characterJointLost(*owner);
  }
}

btTransform Physics::Impl::massFrame(const BodyRec& b) const {
  // The centre of mass is an offset in the object's frame: no turn to compose.
  btTransform t = poseOf(b.rb->transform());
  t.setOrigin(t(bt(b.com)));
  return t;
}

void Physics::Impl::rebuild(BodyRec& b) {
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const btVector3 lv = body.getLinearVelocity(), av = body.getAngularVelocity();
  const btTransform objPose = poseOf(rb.transform());
  const btTransform invObj = objPose.inverse();

  // Parts in the body object's frame.
  std::vector<btTransform> local;
  for (ColRec* c : b.solids) local.push_back(invObj * poseOf(c->collider->transform()) * c->shapeOffset);
  if (rb.comSet_) {
    b.com = rb.com_;
  } else {
    btVector3 sum(0, 0, 0);
    btScalar weight = 0;
    for (size_t i = 0; i < b.solids.size(); ++i) {
      btVector3 lo, hi;
      b.solids[i]->shape->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 e = hi - lo;
      const btScalar w = std::max(btScalar(1e-6), e.x() * e.y() * e.z());
      sum += local[i].getOrigin() * w;
      weight += w;
    }
    b.com = weight > 0 ? toVec(sum / weight) : Vec3(0.0f);
  }
  const btTransform toMass(btQuaternion::getIdentity(), -bt(b.com));
  while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  for (size_t i = 0; i < b.solids.size(); ++i) {
    b.solids[i]->inBody = toMass * local[i];
    b.solids[i]->child = static_cast<int>(i);
    b.compound->addChildShape(b.solids[i]->inBody, b.solids[i]->shape.get());
  }
  for (ColRec* t : b.triggers) t->inBody = toMass * invObj * poseOf(t->collider->transform()) * t->shapeOffset;
  for (ColRec* c : b.solids) c->stamp = pathStamp(*c);
  for (ColRec* c : b.triggers) c->stamp = pathStamp(*c);

  const bool empty = b.solids.empty();
  // One part sitting on the mass frame (a bale, a crate) collides as its own shape: a
  // compound of one costs Bullet a second dispatch per pair. The compound still gives
  // the inertia, so the body moves as before.
  b.single = b.solids.size() == 1 && isIdentity(b.solids[0]->inBody);
  btCollisionShape* shape = empty      ? static_cast<btCollisionShape*>(&placeholder)
                            : b.single ? b.solids[0]->shape.get()
                                       : b.compound.get();
  const bool kin = rb.kinematic_;
  // Bullet keeps per-pair algorithms made for the old shape: a new shape re-enters.
  const bool regroup = !b.inWorld || shape != body.getCollisionShape() || kin != b.kinematicInWorld;
  if (regroup && b.inWorld) {
    removeConstraintsOf(b);
    dyn.removeRigidBody(&body);
    b.inWorld = false;
  }
  body.setCollisionShape(shape);
  b.placeholder = empty;
  if (kin) {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                           ~btCollisionObject::CF_STATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (!empty) b.compound->calculateLocalInertia(rb.mass_, inertia);
    else placeholder.calculateLocalInertia(rb.mass_, inertia);
    body.setMassProps(rb.mass_, inertia);
    body.setCollisionFlags(body.getCollisionFlags() &
                           ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    body.setLinearVelocity(lv);
    body.setAngularVelocity(av);
  }
  body.updateInertiaTensor();
  body.setFriction(b.solids.empty() ? 0.6f : b.solids[0]->collider->friction());
  body.setRestitution(b.solids.empty() ? 0.0f : b.solids[0]->collider->bounciness());
  body.setDamping(std::clamp(1.0f - std::exp(-rb.drag_), 0.0f, 1.0f), std::clamp(1.0f - std::exp(-rb.angularDrag_), 0.0f, 1.0f));
  const btTransform mass = objPose * btTransform(btQuaternion::getIdentity(), bt(b.com));
  body.setWorldTransform(mass);
  body.setInterpolationWorldTransform(mass);
  b.motion->setWorldTransform(mass);
  if (!b.inWorld) {
    int group = kin ? kGroupKinematic : kGroupDynamic;
    int mask = kin ? kGroupDynamic : (kGroupDynamic | kGroupStatic | kGroupKinematic);
    if (empty) mask = 0;
    dyn.addRigidBody(&body, group, mask);
    b.inWorld = true;
    b.kinematicInWorld = kin;
  }
  applyGravity(b);
  dyn.updateSingleAabb(&body);
  b.stamp = rb.transform().worldStamp();
  updateGhosts(b);
}

void Physics::Impl::applyGravity(BodyRec& b) {
  btRigidBody& body = *b.body;
  if (b.rb->useGravity_) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(dyn.getGravity());
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
}

uint64_t Physics::Impl::pathStamp(const ColRec& c) {
  uint64_t s = 0;
  const Transform* stop = &c.body->rb->transform();
  for (const Transform* t = &c.collider->transform(); t && t != stop; t = t->parent()) s = std::max(s, t->stamp());
  return s;
}

void Physics::Impl::updateGhosts(BodyRec& b) {
  if (!b.mirrorsAwake) setMirrorsAwake(b, true);
  const btTransform& m = b.body->getWorldTransform();
  for (ColRec* c : b.solids)
    if (c->ghost) {
      c->ghost->setWorldTransform(m * c->inBody);
      trig.updateSingleAabb(c->ghost.get());
    }
  for (ColRec* c : b.triggers)
    if (c->ghost) {
      c->ghost->setWorldTransform(m * c->inBody);
      trig.updateSingleAabb(c->ghost.get());
    }
}

// ------------------------------------------------------------------------ riders

void Physics::Impl::moveWithin(BodyRec& b, ColRec& c) {
  const btTransform was = c.inBody;
  const btTransform toMass(btQuaternion::getIdentity(), -bt(b.com));
  c.inBody = toMass * poseOf(b.rb->transform()).inverse() * poseOf(c.collider->transform()) * c.shapeOffset;
  c.stamp = pathStamp(c);
  b.compound->updateChildTransform(c.child, c.inBody);
  dyn.updateSingleAabb(b.body.get());
  if (!c.rider) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape.get());
    info.m_friction = c.collider->friction();
    info.m_restitution = c.collider->bounciness();
    c.rider = std::make_unique<btRigidBody>(info);
    c.rider->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    c.rider->setUserPointer(&c);
    c.rider->setUserIndex(kUserRider);
    c.rider->setActivationState(DISABLE_DEACTIVATION);
    c.rider->setIgnoreCollisionCheck(b.body.get(), true);
    b.body->setIgnoreCollisionCheck(c.rider.get(), true);
    // From where the part was: this first move counts as motion.
    const btTransform at = b.body->getWorldTransform() * was;
    c.rider->setWorldTransform(at);
    c.rider->setInterpolationWorldTransform(at);
    dyn.addRigidBody(c.rider.get(), kGroupKinematic, kGroupDynamic);
    riding.push_back(&c);
  }
  updateGhosts(b);
}

void Physics::Impl::dropRider(ColRec& c) {
  if (!c.rider) return;
  if (c.body) c.body->body->setIgnoreCollisionCheck(c.rider.get(), false);
  dyn.removeRigidBody(c.rider.get());
  c.rider.reset();
  std::erase(riding, &c);
}

void Physics::Impl::poseRiders(float dt) {
  // Bullet takes a kinematic body's velocity from the pose it is given, and the solver moves
  // what the rider carries by that velocity. So the rider goes on by the velocity it was
  // given (what it carries went the same way) and steers a share of the way to its part
  // each step: posed on the part instead, it moved by the body's new velocity while its
  // load moved by the old one, and a load crept along the forks whenever the machine sped
  // up or slowed. The share also smooths the part's own moves, which come by the frame in
  // uneven jumps between steps (none in one, two frames' worth in the next).
  constexpr btScalar kFollow = 0.5f;
  constexpr btScalar kSnap = 0.5f;  // metres off: the body was put somewhere, the rider goes with it
  for (ColRec* c : riding) {
    const btRigidBody& body = *c->body->body;
    const btTransform part = body.getWorldTransform() * c->inBody;
    btTransform at;
    btTransformUtil::integrateTransform(c->rider->getWorldTransform(), c->rider->getLinearVelocity(),
                                        c->rider->getAngularVelocity(), dt, at);
    if ((part.getOrigin() - at.getOrigin()).length2() > kSnap * kSnap) at = part;
    btVector3 axis;
    btScalar angle;
    btTransformUtil::calculateDiffAxisAngle(at, part, axis, angle);
    const btVector3 v = body.getVelocityInLocalPoint(at.getOrigin() - body.getCenterOfMassPosition()) +
                        (part.getOrigin() - at.getOrigin()) * (kFollow / dt);
    const btVector3 w = body.getAngularVelocity() + axis * (angle * kFollow / dt);
    // A last pose one step back along v and w makes Bullet's velocity v and w.
    btTransform back;
    btTransformUtil::integrateTransform(at, -v, -w, dt, back);
    c->rider->setWorldTransform(at);
    c->rider->setInterpolationWorldTransform(back);
    dyn.updateSingleAabb(c->rider.get());
  }
}

void Physics::Impl::handOverRiderLoads() {
  if (riding.empty()) return;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const bool first = m->getBody0()->getUserIndex() == kUserRider;
    if (!first && m->getBody1()->getUserIndex() != kUserRider) continue;
    const auto* c = static_cast<const ColRec*>((first ? m->getBody0() : m->getBody1())->getUserPointer());
    if (c->body->kinematicInWorld) continue;
    btRigidBody& body = *c->body->body;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      // What the solver gave the manifold's first object; the rider took it for its body.
      btVector3 push = pt.m_normalWorldOnB * pt.getAppliedImpulse() + pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                       pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2;
      if (!first) push = -push;
      if (push.isZero()) continue;
      const btVector3& at = first ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
      body.applyImpulse(push, at - body.getCenterOfMassPosition());
    }
  }
}

// ------------------------------------------------------------------------ Rigidbody

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() {
  // Still in the world only when its object goes at teardown (no live change ran).
  if (Physics* p = rec_ ? world().get<Physics>() : nullptr) p->impl().removeBody(*static_cast<BodyRec*>(rec_), false);
}

void Rigidbody::onLiveChanged(bool live) {
  Physics::Impl& im = implOf(*this);
  if (live && !rec_) rec_ = &im.addBody(*this);
  else if (!live && rec_) im.removeBody(*static_cast<BodyRec*>(rec_));
}

#define FARM_BODY(name) BodyRec* name = static_cast<BodyRec*>(rec_)

void Rigidbody::setMass(float kg) {
  if (!(kg > 0) || !std::isfinite(kg)) {
    Log::warning("rigid body on " + gameObject().path() + ": mass " + std::to_string(kg) + " refused (must be > 0)");
    return;
  }
  mass_ = kg;
  if (FARM_BODY(b)) b->dirty = true;
}
void Rigidbody::setKinematic(bool on) {
  if (kinematic_ == on) return;
  kinematic_ = on;
  if (FARM_BODY(b)) {
    b->stamp = 0;  // read the transform afresh
    implOf(*this).rebuild(*b);
  }
}
void Rigidbody::setUseGravity(bool on) {
  useGravity_ = on;
  if (FARM_BODY(b)) implOf(*this).applyGravity(*b);
}
void Rigidbody::setDrag(float d) {
  drag_ = std::max(0.0f, d);
  if (FARM_BODY(b)) b->dirty = true;
}
void Rigidbody::setAngularDrag(float d) {
  angularDrag_ = std::max(0.0f, d);
  if (FARM_BODY(b)) b->dirty = true;
}

Vec3 Rigidbody::centerOfMass() const {
  if (FARM_BODY(b); b && !b->dirty) return b->com;
  return comSet_ ? com_ : Vec3(0.0f);
}
void Rigidbody::setCenterOfMass(Vec3 local) {
  com_ = local;
  comSet_ = true;
  if (FARM_BODY(b)) implOf(*this).rebuild(*b);
}
Vec3 Rigidbody::worldCenterOfMass() const { return transform().transformPoint(centerOfMass()); }

Vec3 Rigidbody::velocity() const {
  if (FARM_BODY(b)) return toVec(b->body->getLinearVelocity());
  return Vec3(0.0f);
}
void Rigidbody::setVelocity(Vec3 v) {
  if (FARM_BODY(b); b && !kinematic_) {
    b->body->setLinearVelocity(bt(v));
    b->body->activate(true);
  }
}
Vec3 Rigidbody::angularVelocity() const {
  if (FARM_BODY(b)) return toVec(b->body->getAngularVelocity());
  return Vec3(0.0f);
}
void Rigidbody::setAngularVelocity(Vec3 w) {
  if (FARM_BODY(b); b && !kinematic_) {
    b->body->setAngularVelocity(bt(w));
    b->body->activate(true);
  }
}
Vec3 Rigidbody::pointVelocity(Vec3 p) const {
  if (FARM_BODY(b)) return toVec(b->body->getVelocityInLocalPoint(bt(p) - b->body->getCenterOfMassPosition()));
  return Vec3(0.0f);
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
  FARM_BODY(b);
  if (!b || kinematic_) return;
  b->body->activate(true);
  if (mode == ForceMode::Force) b->body->applyTorque(bt(t));
  else b->body->applyTorqueImpulse(bt(t));
}

bool Rigidbody::isSleeping() const {
  if (FARM_BODY(b)) return b->body->getActivationState() == ISLAND_SLEEPING;
  return false;
}
void Rigidbody::sleep() {
  if (FARM_BODY(b); b && !kinematic_) {
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->forceActivationState(ISLAND_SLEEPING);
  }
}
void Rigidbody::wakeUp() {
  if (FARM_BODY(b); b && !kinematic_) b->body->activate(true);
}
#undef FARM_BODY

}  // namespace farm
