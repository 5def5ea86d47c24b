#include "engine/physics/physics.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/physics/internal.h"
#include "engine/physics/wheel.h"

namespace farm {

namespace {

// Solid contacts closer than this count as touching (Bullet keeps points a little apart).
constexpr float kTouchDistance = 0.01f;

bool liveAndWhole(const Component& c) { return c.isActiveAndEnabled() && !c.isDestroyed() && !c.gameObject().isDestroyed(); }

int maskOfTriggerGroup(int g) {
  switch (g) {
    case kTrigStatic: return kMirrorBody | kTrigBody;
    case kTrigBody: return kMirrorBody | kTrigStatic | kTrigBody | kMirrorStatic;
    case kMirrorBody: return kTrigStatic | kTrigBody;
    default: return kTrigBody;
  }
}

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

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

// Where the segment from -> to enters the box of half extents `half` posed at `t`: its
// fraction and the world normal of the face it enters by. A segment starting inside hits
// nothing, as Bullet's own cast has it. Bullet casts a ray at a convex shape by iterative
// advancement, about a microsecond a box, stopping up to a centimetre short with a normal
// that leans by the last step's direction; wheels, suspensions and sensors cast thousands
// of rays a second, nearly all at boxes, so those get the exact slab answer.
bool rayBox(const btVector3& half, const btTransform& t, const btVector3& from, const btVector3& to, btScalar& fraction,
            btVector3& normal) {
  const btVector3 a = t.invXform(from), d = t.invXform(to) - a;
  btScalar enter = 0, leave = 1;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0, axis = i;
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;  // starts inside
  btVector3 local(0, 0, 0);
  local[axis] = d[axis] > 0 ? -1 : 1;
  fraction = enter;
  normal = t.getBasis() * local;
  return true;
}

}  // namespace

btTransform poseOf(const Transform& t) { return btTransform(bt(t.rotation()), bt(t.position())); }

// ------------------------------------------------------------------------ the world

Physics::Impl::Impl() {
  dyn.setGravity(btVector3(0, -9.81f, 0));
  dyn.setForceUpdateAllAabbs(false);
  trig.setForceUpdateAllAabbs(false);
  trigBroadphase.getOverlappingPairCache()->setOverlapFilterCallback(&trigFilter);
}

Physics::Impl::~Impl() {
  for (auto& c : cols) {
    if (c->ghost) trig.removeCollisionObject(c->ghost.get());
    if (c->solid) dyn.removeCollisionObject(c->solid.get());
    c->collider->rec_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld) dyn.removeRigidBody(b->body.get());
    b->rb->rec_ = nullptr;
  }
}

ColRec& Physics::Impl::addCollider(Collider& c) {
  auto rec = std::make_unique<ColRec>();
  rec->collider = &c;
  rec->serial = nextSerial++;
  ColRec& r = *rec;
  cols.push_back(std::move(rec));
  topologyDirty = true;
  return r;
}

void Physics::Impl::purgePairs(ColRec* r) {
  std::erase_if(triggerPairs, [&](const TriggerPair& p) { return p.a == r || p.b == r; });
  std::erase_if(contactPairs, [&](const ContactPair& p) { return p.a == r || p.b == r; });
}

void Physics::Impl::unplace(ColRec& r, bool alive) {
  if (Transform* t = r.watched) {
    if (r.body) {
      unwatchBody(t, r.body, alive);
    } else {
      auto [lo, hi] = statics.equal_range(t);
      for (auto it = lo; it != hi; ++it)
        if (it->second.rec == &r) {
          statics.erase(it);
          break;
        }
      if (alive) t->removeWatch();
    }
    r.watched = nullptr;
  }
  if (r.ghost) {
    // By the group it went in with: the trigger flag may have changed since.
    if (r.ghost->getBroadphaseHandle()->m_collisionFilterGroup == kTrigBody) --bodyTriggers;
    trig.removeCollisionObject(r.ghost.get());
    r.ghost.reset();
  }
  if (r.solid) {
    dyn.removeCollisionObject(r.solid.get());
    r.solid.reset();
  }
  if (r.body) {
    std::erase(r.body->solids, &r);
    std::erase(r.body->triggers, &r);
    r.body->dirty = true;
    r.body = nullptr;
  }
  r.child = -1;
}

void Physics::Impl::removeCollider(ColRec& r, bool alive) {
  unplace(r, alive);
  purgePairs(&r);
  r.collider->rec_ = nullptr;
  r.collider->pending_ = false;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].get() == &r) {
      cols.erase(cols.begin() + static_cast<long>(i));
      break;
    }
}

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

BodyRec* Physics::Impl::owningBody(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    if (auto* rb = t->gameObject().getComponent<Rigidbody>())
      if (rb->rec_) return static_cast<BodyRec*>(rb->rec_);
  return nullptr;
}

std::unique_ptr<btCollisionObject> Physics::Impl::makeGhost(ColRec& r, int group, const btTransform& pose, bool sleeping) {
  auto g = std::make_unique<btCollisionObject>();
  g->setCollisionShape(r.shape.get());
  g->setWorldTransform(pose);
  g->setUserPointer(&r);
  g->setUserIndex(kUserCollider);
  g->setCollisionFlags(g->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (sleeping) g->setActivationState(ISLAND_SLEEPING);
  else g->setActivationState(DISABLE_DEACTIVATION);
  trig.addCollisionObject(g.get(), group, maskOfTriggerGroup(group));
  return g;
}

void Physics::Impl::place(ColRec& r) {
  Collider& c = *r.collider;
  BodyRec* body = owningBody(c);
  r.layer = c.gameObject().layer();
  if (!r.built) {
    if (!buildShape(r, body != nullptr)) {
      r.built = false;
      return;
    }
    r.built = true;
  }
  r.stamp = c.transform().worldStamp();
  if (body) {
    r.body = body;
    (c.isTrigger() ? body->triggers : body->solids).push_back(&r);
    body->dirty = true;  // the rebuild gives the ghost its pose
    r.watched = &c.transform();
    watchBody(r.watched, body);
    r.ghost = makeGhost(r, c.isTrigger() ? kTrigBody : kMirrorBody, poseOf(c.transform()) * r.shapeOffset, false);
    if (c.isTrigger() && bodyTriggers++ == 0) mirrorStatics();
    return;
  }
  const btTransform pose = poseOf(c.transform()) * r.shapeOffset;
  r.watched = &c.transform();
  r.watched->addWatch();
  statics.emplace(r.watched, StaticWatch{r.stamp, &r});
  if (c.isTrigger()) {
    r.ghost = makeGhost(r, kTrigStatic, pose, true);
    return;
  }
  r.solid = std::make_unique<btCollisionObject>();
  r.solid->setCollisionShape(r.shape.get());
  r.solid->setWorldTransform(pose);
  r.solid->setUserPointer(&r);
  r.solid->setUserIndex(kUserCollider);
  r.solid->setFriction(c.friction());
  r.solid->setRestitution(c.bounciness());
  r.solid->setActivationState(ISLAND_SLEEPING);
  dyn.addCollisionObject(r.solid.get(), kGroupStatic, kGroupDynamic);
  if (bodyTriggers > 0) r.ghost = makeGhost(r, kMirrorStatic, pose, true);
}

void Physics::Impl::mirrorStatics() {
  for (auto& c : cols)
    if (ColRec& r = *c; !r.body && r.solid && !r.ghost) r.ghost = makeGhost(r, kMirrorStatic, r.solid->getWorldTransform(), true);
}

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
  return poseOf(b.rb->transform()) * btTransform(btQuaternion::getIdentity(), bt(b.com));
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

void Physics::Impl::sync() {
  for (int pass = 0; pass < 2; ++pass) {
    syncPass();
    if (!topologyDirty) break;
  }
}

void Physics::Impl::syncPass() {
  if (topologyDirty) {
    topologyDirty = false;
    for (auto& c : cols) {
      ColRec& r = *c;
      BodyRec* want = owningBody(*r.collider);
      const bool placed = r.ghost || r.solid;
      if (placed && r.body == want) continue;
      if (placed) unplace(r);
      place(r);
    }
  }
  // Bodies whose transforms game code wrote since the last step (physics' own writes
  // are not listed), and bodies changed through their components.
  const std::vector<Transform*> none;
  const std::vector<Transform*>& written = world ? world->movedTransforms() : none;
  for (const Transform* t : written) {
    auto [lo, hi] = bodyWatch.equal_range(t);
    for (auto it = lo; it != hi; ++it) it->second->listed = true;
  }
  for (auto& b : bodies) {
    BodyRec& rec = *b;
    if (!rec.dirty && !rec.listed) continue;
    rec.listed = false;
    if (!rec.dirty) {
      auto moved = [&](ColRec* c) {
        if (pathStamp(*c) == c->stamp) return false;
        if (owningBody(*c->collider) != &rec) topologyDirty = true;
        return true;
      };
      for (ColRec* c : rec.solids)
        if (moved(c)) {
          rec.dirty = true;
          break;
        }
      for (ColRec* c : rec.triggers)
        if (!rec.dirty && moved(c)) rec.dirty = true;
    }
    if (rec.dirty) {
      rebuild(rec);
      continue;
    }
    const uint64_t ws = rec.rb->transform().worldStamp();
    if (ws != rec.stamp) {
      rec.stamp = ws;
      const btTransform mass = massFrame(rec);
      if (rec.rb->kinematic_) {
        // The solver takes the pose from the motion state (and the velocity from the
        // move); bounds and mirrors follow after the step.
        rec.motion->setWorldTransform(mass);
        rec.kinematicMoved = true;
        continue;
      }
      rec.body->setWorldTransform(mass);
      rec.body->setInterpolationWorldTransform(mass);
      rec.body->activate(true);
      dyn.updateSingleAabb(rec.body.get());
      updateGhosts(rec);
    }
  }
  if (!written.empty()) {
    for (const Transform* t : written) {
      auto [lo, hi] = statics.equal_range(t);
      for (auto it = lo; it != hi; ++it) moveStatic(it->second);
    }
    world->clearMovedTransforms();
  }
}

void Physics::Impl::moveStatic(StaticWatch& sw) {
  ColRec& r = *sw.rec;
  const uint64_t ws = r.watched->worldStamp();
  if (ws == sw.stamp) return;
  if (owningBody(*r.collider)) {
    topologyDirty = true;  // now part of a body
    return;
  }
  sw.stamp = ws;
  r.stamp = ws;
  const btTransform pose = poseOf(*r.watched) * r.shapeOffset;
  if (r.solid) {
    r.solid->setWorldTransform(pose);
    dyn.updateSingleAabb(r.solid.get());
  }
  if (r.ghost) {
    r.ghost->setWorldTransform(pose);
    trig.updateSingleAabb(r.ghost.get());
  }
}

void Physics::Impl::writeBack() {
  for (auto& b : bodies) {
    BodyRec& rec = *b;
    if (rec.kinematicInWorld) {  // the component's flag, as of the last rebuild (always)
      // The solver moved the body to the transform's pose; its parts' mirrors follow.
      if (rec.kinematicMoved) updateGhosts(rec);
      rec.kinematicMoved = false;
      continue;
    }
    if (!rec.body->isActive()) continue;
    const btTransform& m = rec.body->getWorldTransform();
    const btTransform obj = m * btTransform(btQuaternion::getIdentity(), -bt(rec.com));
    rec.rb->transform().setPositionAndRotation(toVec(obj.getOrigin()), toQuat(obj.getRotation()));
    rec.stamp = rec.rb->transform().worldStamp();
    updateGhosts(rec);
  }
  // The list was drained at the start of the step and nothing else ran since: what is on
  // it now are these writes, which need no sync.
  if (world) world->clearMovedTransforms();
}

bool Physics::Impl::restedThisStep(const btCollisionObject* o) {
  if (o->getUserIndex() == kUserBody) return !static_cast<const BodyRec*>(o->getUserPointer())->activeInStep;
  return !o->isActive();  // static solids are never woken
}

bool Physics::Impl::repeatLastStep(ColRec* a, ColRec* b, std::vector<ContactPair>& out, std::vector<RawPoint>& points) {
  if (a->serial > b->serial) std::swap(a, b);
  TriggerPair key{a->serial, b->serial, a, b};
  auto it = std::lower_bound(contactPairs.begin(), contactPairs.end(), key,
                             [](const ContactPair& x, const TriggerPair& k) { return x < k; });
  if (it == contactPairs.end() || !(*it == key)) return false;
  ContactPair cp = *it;
  cp.first = static_cast<uint32_t>(points.size());
  const uint32_t pair = static_cast<uint32_t>(out.size());
  for (uint32_t k = 0; k < it->count; ++k) {
    const RawPoint& p = contactPoints[it->first + k];
    if (!a->body || !b->body) maxPenetration = std::max(maxPenetration, -p.distance);
    points.push_back(p);
    pointPair.push_back(pair);
  }
  out.push_back(cp);
  return true;
}

ColRec* Physics::Impl::wholeRecOf(const btCollisionObject* o) {
  if (o->getUserIndex() == kUserCollider) return static_cast<ColRec*>(o->getUserPointer());
  if (o->getUserIndex() == kUserBody) {
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->single && !b->placeholder) return b->solids[0];
  }
  return nullptr;
}

ColRec* Physics::Impl::recOf(const btCollisionObject* o, int index) const {
  if (o->getUserIndex() == kUserCollider) return static_cast<ColRec*>(o->getUserPointer());
  if (o->getUserIndex() == kUserBody) {
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->placeholder) return nullptr;
    if (b->single) return b->solids[0];  // no compound, so Bullet names no child
    if (index < 0 || index >= static_cast<int>(b->solids.size())) return nullptr;
    return b->solids[static_cast<size_t>(index)];
  }
  return nullptr;
}

void Physics::Impl::collectTriggers(std::vector<TriggerPair>& out) {
  trig.computeOverlappingPairs();
  trigDispatcher.dispatchAllCollisionPairs(trigBroadphase.getOverlappingPairCache(), trig.getDispatchInfo(), &trigDispatcher);
  const int n = trigDispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = trigDispatcher.getManifoldByIndexInternal(i);
    bool touching = false;
    for (int p = 0; p < m->getNumContacts() && !touching; ++p) touching = m->getContactPoint(p).getDistance() < 0;
    if (!touching) continue;
    auto* a = static_cast<ColRec*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<ColRec*>(m->getBody1()->getUserPointer());
    if (!a || !b) continue;
    if (a->serial > b->serial) std::swap(a, b);
    out.push_back({a->serial, b->serial, a, b});
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void Physics::Impl::collectContacts(std::vector<ContactPair>& out, std::vector<RawPoint>& points) {
  maxPenetration = 0;
  points.clear();
  pointPair.clear();
  bool mixed = false;  // some pair's points are not one run
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    if (count == 0) continue;
    const size_t first = out.size();
    // Sides that are one collider whatever the point (no compound to pick a part from)
    // are looked up once per manifold.
    ColRec* fixed0 = wholeRecOf(m->getBody0());
    ColRec* fixed1 = wholeRecOf(m->getBody1());
    // Neither side took part in this step's narrow phase (a resting bale on the ground):
    // the manifold is as the last step read it, so that step's answer stands. Objects
    // with no compound have one manifold per pair.
    if (fixed0 && fixed1 && restedThisStep(m->getBody0()) && restedThisStep(m->getBody1()))
      if (repeatLastStep(fixed0, fixed1, out, points)) continue;
    for (int p = 0; p < count; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      if (pt.getDistance() > kTouchDistance) continue;
      ColRec* a = fixed0 ? fixed0 : recOf(m->getBody0(), pt.m_index0);
      ColRec* b = fixed1 ? fixed1 : recOf(m->getBody1(), pt.m_index1);
      if (!a || !b) continue;
      if (!a->body || !b->body) maxPenetration = std::max(maxPenetration, -pt.getDistance());
      RawPoint raw{pt.getPositionWorldOnB(), pt.m_normalWorldOnB, pt.getDistance()};
      if (a->serial > b->serial) {
        std::swap(a, b);
        raw.normalOnB = -raw.normalOnB;
        raw.point = pt.getPositionWorldOnA();
      }
      // Pairs of one manifold come together, so the last entry is nearly always the one.
      size_t at = out.size();
      for (size_t k = out.size(); k-- > first;)
        if (out[k].a == a && out[k].b == b) {
          at = k;
          break;
        }
      if (at == out.size()) {
        ContactPair cp;
        cp.sa = a->serial, cp.sb = b->serial, cp.a = a, cp.b = b;
        cp.first = static_cast<uint32_t>(points.size());
        out.push_back(cp);
      } else if (at + 1 != out.size()) {
        mixed = true;
      }
      ++out[at].count;
      points.push_back(raw);
      pointPair.push_back(static_cast<uint32_t>(at));
    }
  }
  if (mixed) {  // regroup each pair's points into one run, in the order they were met
    uint32_t start = 0;
    for (ContactPair& cp : out) cp.first = start, start += cp.count;
    byPair.resize(points.size());
    std::vector<uint32_t> fill(out.size(), 0);
    for (size_t k = 0; k < points.size(); ++k) {
      const uint32_t pair = pointPair[k];
      byPair[out[pair].first + fill[pair]++] = points[k];
    }
    points.swap(byPair);
  }
  std::sort(out.begin(), out.end(), [](const ContactPair& x, const ContactPair& y) { return x < y; });
  // A pair split over two manifolds becomes one entry, its runs copied together.
  size_t w = 0;
  for (size_t r = 0; r < out.size(); ++r) {
    if (w > 0 && out[w - 1] == out[r]) {
      ContactPair& into = out[w - 1];
      if (into.first + into.count != points.size()) {
        const uint32_t moved = static_cast<uint32_t>(points.size());
        for (uint32_t k = 0; k < into.count; ++k) {
          const RawPoint copy = points[into.first + k];
          points.push_back(copy);
        }
        into.first = moved;
      }
      for (uint32_t k = 0; k < out[r].count; ++k) {
        const RawPoint copy = points[out[r].first + k];
        points.push_back(copy);
      }
      into.count += out[r].count;
      continue;
    }
    out[w++] = out[r];
  }
  out.resize(w);
}

bool Physics::Impl::awake(const ColRec& r) { return r.body && r.body->body->isActive() && !r.body->rb->kinematic_; }

Physics::Impl::Side Physics::Impl::sideOf(ColRec& r) {
  Side s{Ref<Collider>(r.collider), r.serial, {}, {}};
  if (r.body) {
    s.rigidbody = Ref<Rigidbody>(r.body->rb);
    if (&r.body->rb->gameObject() != &r.collider->gameObject()) s.bodyObject = Ref<GameObject>(&r.body->rb->gameObject());
  }
  return s;
}

bool Physics::Impl::stillIn(const Side& s) {
  Collider* c = s.collider.get();
  return c && c->rec_ && static_cast<ColRec*>(c->rec_)->serial == s.serial && liveAndWhole(*c);
}

void Physics::Impl::deliverTo(GameObject& obj, const Event& e, const Side& self, const Side& other, bool selfIsA) {
  // By index: a callback may add components (they hear from the next event on).
  const size_t n = obj.behaviours().size();
  for (size_t i = 0; i < n && i < obj.behaviours().size(); ++i) {
    Behaviour* b = obj.behaviours()[i];
    if (!stillIn(e.a) || !stillIn(e.b)) return;
    if (!b->isActiveAndEnabled() || b->isDestroyed()) continue;
    world->ensureStarted(*b);
    if (!stillIn(e.a) || !stillIn(e.b) || !b->isActiveAndEnabled()) return;
    Collider* oc = other.collider.get();
    switch (e.kind) {
      case Kind::TriggerEnter: world->guarded(*b, [&] { b->onTriggerEnter(*oc); }); break;
      case Kind::TriggerStay: world->guarded(*b, [&] { b->onTriggerStay(*oc); }); break;
      case Kind::TriggerExit: world->guarded(*b, [&] { b->onTriggerExit(*oc); }); break;
      default: {
        Collision col;
        col.collider = oc;
        col.rigidbody = other.rigidbody.get();
        col.gameObject = &oc->gameObject();
        Collider* sc = self.collider.get();
        for (uint32_t k = e.first; k < e.first + e.count; ++k) {
          const RawPoint& p = contactPoints[k];
          const btVector3 normal = selfIsA ? p.normalOnB : -p.normalOnB;
          col.contacts.push_back({toVec(p.point), toVec(normal), p.distance, sc, oc});
        }
        if (!col.contacts.empty()) {
          const Vec3 at = col.contacts[0].point;
          const Vec3 mine = self.rigidbody ? self.rigidbody->pointVelocity(at) : Vec3(0.0f);
          const Vec3 theirs = other.rigidbody ? other.rigidbody->pointVelocity(at) : Vec3(0.0f);
          col.relativeVelocity = theirs - mine;
        }
        if (e.kind == Kind::ContactEnter) world->guarded(*b, [&] { b->onContactEnter(col); });
        else if (e.kind == Kind::ContactStay) world->guarded(*b, [&] { b->onContactStay(col); });
        else world->guarded(*b, [&] { b->onContactExit(col); });
      }
    }
  }
}

void Physics::Impl::deliverSide(const Event& e, const Side& self, const Side& other, bool selfIsA) {
  if (!stillIn(e.a) || !stillIn(e.b)) return;
  // Most objects in touch (ground, bales, parts) have no behaviours at all.
  GameObject& own = self.collider->gameObject();
  if (!own.behaviours().empty()) deliverTo(own, e, self, other, selfIsA);
  if (GameObject* bo = self.bodyObject.get())
    if (!bo->behaviours().empty() && stillIn(e.a) && stillIn(e.b) && !bo->isDestroyed()) deliverTo(*bo, e, self, other, selfIsA);
}

void Physics::Impl::dispatch(std::vector<Event>& events) {
  for (const Event& e : events) {
    deliverSide(e, e.a, e.b, true);
    deliverSide(e, e.b, e.a, false);
  }
}

void Physics::Impl::step(float dt) {
  sync();
  syncJoints(*this);
  std::vector<BodyRec*>& list = scratchBodies;
  list.clear();
  for (auto& b : bodies) list.push_back(b.get());
  stepWheels(*this, list, dt);
  for (BodyRec* b : list) b->activeInStep = b->body->isActive();  // as the narrow phase sees it
  dyn.stepSimulation(dt, 0, dt);
  ++steps;
  writeBack();

  std::vector<TriggerPair>& curT = scratchTriggers;
  curT.clear();
  collectTriggers(curT);
  std::vector<ContactPair>& curC = scratchContacts;
  curC.clear();
  collectContacts(curC, scratchPoints);

  std::vector<Event>& events = scratchEvents;
  events.clear();
  diff(triggerPairs, curT, [&](const TriggerPair& p, int k) {
    events.push_back({k == 0 ? Kind::TriggerEnter : k == 1 ? Kind::TriggerStay : Kind::TriggerExit, sideOf(*p.a), sideOf(*p.b)});
  });
  diff(contactPairs, curC, [&](const ContactPair& p, int k) {
    // Resting pairs (no awake body on either side) have nothing new to say.
    if (k == 1 && !awake(*p.a) && !awake(*p.b)) return;
    events.push_back({k == 0   ? Kind::ContactEnter
                      : k == 1 ? Kind::ContactStay
                               : Kind::ContactExit,
                      sideOf(*p.a), sideOf(*p.b), k == 2 ? 0 : p.first, k == 2 ? 0 : p.count});
  });
  std::swap(triggerPairs, curT);
  std::swap(contactPairs, curC);
  std::swap(contactPoints, scratchPoints);
  // Events name colliders by handle and serial, so callbacks may remove anything.
  dispatch(events);
}

namespace {

struct RayCb : btCollisionWorld::RayResultCallback {
  Physics::Impl* im;
  uint32_t layers;
  const btCollisionObject* exclude = nullptr;
  std::vector<RawHit>* all = nullptr;
  RawHit best;
  btVector3 from, to;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == exclude) return false;
    if (!RayResultCallback::needsCollision(proxy)) return false;
    // Boxes (and bodies made of boxes) are answered here; Bullet casts the rest.
    return !const_cast<RayCb*>(this)->castBoxes(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  // True when the object is boxes only (its hits, if any, are reported).
  bool castBoxes(const btCollisionObject& o) {
    const btCollisionShape* shape = o.getCollisionShape();
    const btTransform& t = o.getWorldTransform();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      castBox(o, static_cast<const btBoxShape&>(*shape), t, -1);
      return true;
    }
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const auto& compound = static_cast<const btCompoundShape&>(*shape);
    const int n = compound.getNumChildShapes();
    for (int i = 0; i < n; ++i)
      if (compound.getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    for (int i = 0; i < n && m_closestHitFraction > 0; ++i)
      castBox(o, static_cast<const btBoxShape&>(*compound.getChildShape(i)), t * compound.getChildTransform(i), i);
    return true;
  }
  void castBox(const btCollisionObject& o, const btBoxShape& box, const btTransform& t, int child) {
    btScalar fraction;
    btVector3 normal;
    if (!rayBox(box.getHalfExtentsWithMargin(), t, from, to, fraction, normal) || !(fraction < m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo part{-1, child};
    btCollisionWorld::LocalRayResult r(&o, child >= 0 ? &part : nullptr, normal, fraction);
    addSingleResult(r, true);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColRec* rec = im->recOf(r.m_collisionObject, idx);
    if (!rec || !(layers & (1u << rec->collider->gameObject().layer()))) return m_closestHitFraction;
    RawHit h;
    h.rec = rec;
    h.fraction = r.m_hitFraction;
    h.normal = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.point = from.lerp(to, r.m_hitFraction);
    if (all) {
      all->push_back(h);
      return m_closestHitFraction;
    }
    best = h;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    return r.m_hitFraction;
  }
};

struct OverlapCb : btCollisionWorld::ContactResultCallback {
  Physics::Impl* im;
  const btCollisionObject* probe;
  uint32_t layers;
  std::vector<ColRec*>* out;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    if (cp.getDistance() >= 0) return 0;
    const bool firstIsProbe = w0->getCollisionObject() == probe;
    ColRec* r = im->recOf(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject(), firstIsProbe ? i1 : i0);
    if (r && (layers & (1u << r->collider->gameObject().layer()))) out->push_back(r);
    return 0;
  }
};

}  // namespace

void Physics::Impl::rayBoth(const btVector3& from, const btVector3& to, uint32_t layers, bool triggers, std::vector<RawHit>* all,
                            RawHit* best) {
  RayCb solid;
  solid.im = this, solid.layers = layers, solid.all = all, solid.from = from, solid.to = to;
  solid.m_collisionFilterGroup = -1, solid.m_collisionFilterMask = -1;
  dyn.rayTest(from, to, solid);
  RawHit b = solid.best;
  if (triggers) {
    RayCb tr;
    tr.im = this, tr.layers = layers, tr.all = all, tr.from = from, tr.to = to;
    tr.m_collisionFilterGroup = -1, tr.m_collisionFilterMask = kTrigStatic | kTrigBody;
    trig.rayTest(from, to, tr);
    if (tr.best.rec && (!b.rec || tr.best.fraction < b.fraction)) b = tr.best;
  }
  if (best) *best = b;
}

std::vector<Collider*> Physics::Impl::overlap(btCollisionShape& shape, const btTransform& pose, uint32_t layers) {
  sync();
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  std::vector<ColRec*> found;
  OverlapCb cb;
  cb.im = this, cb.probe = &probe, cb.layers = layers, cb.out = &found;
  cb.m_collisionFilterGroup = -1, cb.m_collisionFilterMask = -1;
  dyn.contactTest(&probe, cb);
  cb.m_collisionFilterMask = kTrigStatic | kTrigBody;
  trig.contactTest(&probe, cb);
  std::sort(found.begin(), found.end(), [](ColRec* a, ColRec* b) { return a->serial < b->serial; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<Collider*> out;
  for (ColRec* r : found) out.push_back(r->collider);
  return out;
}

// ------------------------------------------------------------------------ hooks for the rest of the folder

BodyRec* bodyRecOf(const Rigidbody& rb) { return static_cast<BodyRec*>(rb.rec_); }
ColRec* colRecOf(const Collider& c) { return static_cast<ColRec*>(c.rec_); }
btDiscreteDynamicsWorld& dynamicsWorld(Physics::Impl& im) { return im.dyn; }
void syncWorld(Physics::Impl& im) { im.sync(); }
std::vector<WheelCollider*>& wheelsOf(Physics::Impl& im) { return im.wheels; }
std::vector<CharacterJoint*>& jointsOf(Physics::Impl& im) { return im.joints; }
World& worldOf(Physics::Impl& im) { return *im.world; }

bool castSolidRay(Physics::Impl& im, const btVector3& from, const btVector3& to, const btRigidBody* exclude, RawHit& out) {
  RayCb cb;
  cb.im = &im, cb.layers = kDefaultRaycastMask, cb.from = from, cb.to = to, cb.exclude = exclude;
  cb.m_collisionFilterGroup = -1, cb.m_collisionFilterMask = -1;
  im.dyn.rayTest(from, to, cb);
  out = cb.best;
  return out.rec != nullptr;
}

// ------------------------------------------------------------------------ Physics

Physics::Physics() : impl_(std::make_unique<Impl>()) {}
Physics::~Physics() = default;

Physics& Physics::of(World& w) {
  if (Physics* p = w.get<Physics>()) return *p;
  auto p = std::make_unique<Physics>();
  p->impl_->world = &w;
  return w.add(std::move(p));
}

Vec3 Physics::gravity() const { return toVec(impl_->dyn.getGravity()); }
void Physics::setGravity(Vec3 g) {
  impl_->dyn.setGravity(bt(g));
  for (auto& b : impl_->bodies) impl_->applyGravity(*b);
}

void Physics::physicsStep(World& w, float dt) {
  impl_->world = &w;
  impl_->step(dt);
}

void Physics::sceneUnloading(World&) {
  // Objects go away one by one after this; their live changes tidy the rest.
}

long long Physics::stepCount() const { return impl_->steps; }
size_t Physics::touchingTriggerPairs() const { return impl_->triggerPairs.size(); }
float Physics::lastMaxPenetration() const { return impl_->maxPenetration; }

bool Physics::lowestStaticPoint(float& y) {
  syncWorld(*impl_);
  bool any = false;
  for (const auto& rec : impl_->cols) {
    const btCollisionObject* o = rec->solid.get();
    if (!o || !o->getCollisionShape()) continue;
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    if (!any || lo.y() < y) y = lo.y();
    any = true;
  }
  return any;
}

namespace {
RaycastHit toHit(const RawHit& h, const btVector3& from, const btVector3& to) {
  RaycastHit out;
  out.point = toVec(h.point);
  out.normal = glm::normalize(toVec(h.normal));
  out.distance = (to - from).length() * h.fraction;
  out.collider = h.rec->collider;
  return out;
}
}  // namespace

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask, bool hitTriggers) {
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return false;
  impl_->sync();
  const btVector3 from = bt(origin), to = bt(origin + direction / len * std::min(maxDistance, 1e6f));
  RawHit best;
  impl_->rayBoth(from, to, layerMask, hitTriggers, nullptr, &best);
  if (!best.rec) return false;
  hit = toHit(best, from, to);
  return true;
}

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            bool hitTriggers) {
  std::vector<RaycastHit> out;
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return out;
  impl_->sync();
  const btVector3 from = bt(origin), to = bt(origin + direction / len * std::min(maxDistance, 1e6f));
  std::vector<RawHit> all;
  impl_->rayBoth(from, to, layerMask, hitTriggers, &all, nullptr);
  std::sort(all.begin(), all.end(), [](const RawHit& a, const RawHit& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.rec->serial < b.rec->serial;
  });
  for (const RawHit& h : all) out.push_back(toHit(h, from, to));
  return out;
}

std::vector<Collider*> Physics::overlapSphere(Vec3 center, float radius, uint32_t layerMask) {
  btSphereShape s(std::max(radius, 0.0001f));
  return impl_->overlap(s, btTransform(btQuaternion::getIdentity(), bt(center)), layerMask);
}

std::vector<Collider*> Physics::overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask) {
  btBoxShape s(bt(glm::max(glm::abs(halfExtents), Vec3(0.0001f))));
  return impl_->overlap(s, btTransform(bt(rotation), bt(center)), layerMask);
}

bool Physics::bounds(const Collider& c, Vec3& lo, Vec3& hi) {
  impl_->sync();
  const ColRec* r = colRecOf(c);
  if (!r || !r->shape) return false;
  btVector3 a, b;
  r->shape->getAabb(poseOf(c.transform()) * r->shapeOffset, a, b);
  lo = toVec(a), hi = toVec(b);
  return true;
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// ------------------------------------------------------------------------ Rigidbody

namespace {
Physics::Impl& implOf(const Component& c) { return Physics::of(c.world()).impl(); }
}  // namespace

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

// ------------------------------------------------------------------------ Collider

Collider::~Collider() {
  // Still in the world only when its object goes at teardown (no live change ran).
  if (Physics* p = rec_ ? world().get<Physics>() : nullptr) p->impl().removeCollider(*static_cast<ColRec*>(rec_), false);
}

void Collider::onLiveChanged(bool live) {
  Physics::Impl& im = implOf(*this);
  if (live && !rec_) rec_ = &im.addCollider(*this);
  else if (!live && rec_) im.removeCollider(*static_cast<ColRec*>(rec_));
}

void Collider::shapeChanged() {
  if (!rec_) return;
  // A new shape is a new collider for the world: it re-enters what it overlaps.
  Physics::Impl& im = implOf(*this);
  im.removeCollider(*static_cast<ColRec*>(rec_));
  rec_ = &im.addCollider(*this);
}

void Collider::setTrigger(bool on) {
  if (trigger_ == on) return;
  trigger_ = on;
  shapeChanged();
}
void Collider::setCenter(Vec3 c) {
  center_ = c;
  shapeChanged();
}
void Collider::setFriction(float f) {
  friction_ = std::max(0.0f, f);
  if (auto* r = static_cast<ColRec*>(rec_)) {
    if (r->solid) r->solid->setFriction(friction_);
    if (r->body) r->body->dirty = true;
  }
}
Rigidbody* Collider::attachedRigidbody() const {
  // Placed colliders know their body; others (not yet picked up) look it up.
  if (auto* r = static_cast<ColRec*>(rec_); r && (r->ghost || r->solid)) return r->body ? r->body->rb : nullptr;
  return gameObject().getComponentInParent<Rigidbody>();
}

void BoxCollider::setSize(Vec3 s) {
  size_ = s;
  shapeChanged();
}
void SphereCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}
void AxisCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}
void AxisCollider::setHeight(float h) {
  height_ = h;
  shapeChanged();
}
void AxisCollider::setDirection(int a) {
  direction_ = std::clamp(a, 0, 2);
  shapeChanged();
}
void MeshCollider::setConvex(bool on) {
  convex_ = on;
  shapeChanged();
}
void MeshCollider::setMesh(std::vector<Vec3> v, std::vector<uint32_t> i) {
  vertices_ = std::move(v);
  indices_ = std::move(i);
  shapeChanged();
}
void TerrainCollider::setHeights(int columns, int rows, float cellSize, std::vector<float> heights) {
  columns_ = columns, rows_ = rows, cellSize_ = cellSize, heights_ = std::move(heights);
  shapeChanged();
}

}  // namespace farm
