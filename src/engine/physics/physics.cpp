// The physics world and its step: settling what game code changed, the wheels, the solver,
// then the poses written back.
#include "engine/physics/physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/physics/internal.h"
#include "engine/physics/wheel.h"

namespace farm {

btTransform poseOf(const Transform& t) { return btTransform(bt(t.rotation()), bt(t.position())); }

namespace {

// A riding part's copy in its body's compound meets only what is not another body: those
// meet its rider (ColRec::rider). Shapes of the world's colliders carry their ColRec.
bool onlyRiderMeets(const btCollisionShape* part, const btCollisionShape* other) {
  const auto* p = static_cast<const ColRec*>(part->getUserPointer());
  if (!p || !p->rider) return false;
  const auto* o = static_cast<const ColRec*>(other->getUserPointer());
  return o && o->body && !o->body->kinematicInWorld;
}

}  // namespace

bool riderCopyMeets(const btCollisionShape* other, const btCollisionShape* child) { return !onlyRiderMeets(child, other); }
bool riderCopiesMeet(const btCollisionShape* a, const btCollisionShape* b) {
  return !onlyRiderMeets(a, b) && !onlyRiderMeets(b, a);
}

// ------------------------------------------------------------------------ the world

Physics::Impl::Impl() {
  dyn.setGravity(btVector3(0, -9.81f, 0));
  dyn.setForceUpdateAllAabbs(false);
  gCompoundChildShapePairCallback = &riderCopyMeets;
  gCompoundCompoundChildShapePairCallback = &riderCopiesMeet;
  trig.setForceUpdateAllAabbs(false);
  trigBroadphase.getOverlappingPairCache()->setOverlapFilterCallback(&trigFilter);
}

Physics::Impl::~Impl() {
  for (auto& c : cols) {
    if (c->rider) dyn.removeRigidBody(c->rider.get());
    if (c->ghost) trig.removeCollisionObject(c->ghost.get());
    if (c->solid) dyn.removeCollisionObject(c->solid.get());
    c->collider->rec_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld) dyn.removeRigidBody(b->body.get());
    b->rb->rec_ = nullptr;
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
      if (r.placed && r.body == want) continue;
      if (r.placed) unplace(r);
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
      // A part moved within a moving body rides; anything else rebuilds the body.
      const bool canRide = !rec.single && !rec.rb->kinematic_;
      for (ColRec* c : rec.solids)
        if (moved(c)) {
          if (canRide && !topologyDirty && c->child >= 0 && c->child < rec.compound->getNumChildShapes()) {
            moveWithin(rec, *c);
            continue;
          }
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
    wakeForOnePass(r);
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
    if (!rec.body->isActive()) {
      if (rec.mirrorsAwake) resting.push_back(&rec);
      continue;
    }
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

void Physics::Impl::step(float dt) {
  sync();
  syncJoints(*this);
  std::vector<BodyRec*>& list = scratchBodies;
  list.clear();
  for (auto& b : bodies) list.push_back(b.get());
  stepWheels(*this, list, dt);
  for (BodyRec* b : list) b->activeInStep = b->body->isActive();  // as the narrow phase sees it
  poseRiders(dt);
  dyn.stepSimulation(dt, 0, dt);
  handOverRiderLoads();
  ++steps;
  writeBack();

  std::vector<TriggerPair>& curT = scratchTriggers;
  curT.clear();
  collectTriggers(curT);
  settleGhosts();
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
    const auto [first, count] = k == 2 ? std::pair<uint32_t, uint32_t>{0, 0} : pointsOf(p, scratchPoints);
    events.push_back({k == 0   ? Kind::ContactEnter
                      : k == 1 ? Kind::ContactStay
                               : Kind::ContactExit,
                      sideOf(*p.a), sideOf(*p.b), first, count});
  });
  std::swap(triggerPairs, curT);
  std::swap(contactPairs, curC);
  std::swap(contactPoints, scratchPoints);
  // Events name colliders by handle and serial, so callbacks may remove anything.
  dispatch(events);
}

// ------------------------------------------------------------------------ hooks for the rest of the folder

BodyRec* bodyRecOf(const Rigidbody& rb) { return static_cast<BodyRec*>(rb.rec_); }
ColRec* colRecOf(const Collider& c) { return static_cast<ColRec*>(c.rec_); }
btDiscreteDynamicsWorld& dynamicsWorld(Physics::Impl& im) { return im.dyn; }
void syncWorld(Physics::Impl& im) { im.sync(); }
std::vector<WheelCollider*>& wheelsOf(Physics::Impl& im) { return im.wheels; }
std::vector<CharacterJoint*>& jointsOf(Physics::Impl& im) { return im.joints; }
World& worldOf(Physics::Impl& im) { return *im.world; }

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

}  // namespace farm
