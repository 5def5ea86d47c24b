// Colliders in the world: placing them as static solids, trigger volumes or parts of a body.
#include "engine/physics/internal.h"

#include <algorithm>

namespace farm {

namespace {

// Turns collider components into Bullet objects and takes them out again. A live collider first
// gets only a record; place later builds its shape and makes it a part of the nearest body above
// it or a static object, with a ghost in the trigger world when triggers may need to meet it. The
// two trigger counts decide which mirror ghosts are made, so place and unplace keep them in step
// with the ghosts. Changing a shape setting swaps the record for a fresh one, which has to be
// placed anew.
int maskOfTriggerGroup(int g) {
  switch (g) {
    case kTrigStatic: return kMirrorBody | kTrigBody;
    case kTrigBody: return kMirrorBody | kTrigStatic | kTrigBody | kMirrorStatic;
    case kMirrorBody: return kTrigStatic | kTrigBody;
    // Static solids (kMirrorStatic) land here. The pair filter needs both masks to agree, so they
    // meet triggers on bodies but never static triggers.
    default: return kTrigBody;
  }
}

}  // namespace

ColRec& Physics::Impl::addCollider(Collider& c) {
  auto rec = std::make_unique<ColRec>();
  rec->collider = &c;
  // Serials only grow and are not reused, so they order pairs and tell a new record from an
  // earlier one of the same collider.
  rec->serial = nextSerial++;
  ColRec& r = *rec;
  cols.push_back(std::move(rec));
  topologyDirty = true;
  return r;
}

// The pair lists hold raw record pointers, so they are cleared before the record is freed. A
// purged pair also no longer shows up in diff as one that ended.
void Physics::Impl::purgePairs(ColRec* r) {
  std::erase_if(triggerPairs, [&](const TriggerPair& p) { return p.a == r || p.b == r; });
  std::erase_if(contactPairs, [&](const ContactPair& p) { return p.a == r || p.b == r; });
}

// Each part is guarded by its own pointer, so a record that was never placed passes through
// unharmed. The record, its shape and its remembered pairs stay, ready for another place.
void Physics::Impl::unplace(ColRec& r, bool alive) {
  if (Transform* t = r.watched) {
    if (r.body) {
      unwatchBody(t, r.body, alive);
    } else {
      // Several colliders can share one transform, so only this record's entry may go.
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
    const int group = r.ghost->getBroadphaseHandle()->m_collisionFilterGroup;
    if (group == kTrigBody) --bodyTriggers;
    if (group == kTrigStatic) --staticTriggers;
    // settleGhosts walks these raw pointers after the trigger pass, so none may outlive its
    // record.
    if (!restless.empty()) std::erase(restless, &r);
    trig.removeCollisionObject(r.ghost.get());
    r.ghost.reset();
  }
  r.placed = false;
  dropRider(r);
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
      // This frees the record; r dangles from here on.
      cols.erase(cols.begin() + static_cast<long>(i));
      break;
    }
}

// Walks from the collider's own object upwards and takes the nearest Rigidbody that has a record;
// one without a record is passed over.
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
  // Set before the ghost enters the world, because the pair filter reads the record, and its body,
  // through this pointer. Callers therefore set r.body first.
  g->setUserPointer(&r);
  g->setUserIndex(kUserCollider);
  g->setCollisionFlags(g->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  g->setActivationState(DISABLE_DEACTIVATION);
  trig.addCollisionObject(g.get(), group, maskOfTriggerGroup(group));
  // A sleeper meets only the awake; this one has not met anything yet.
  if (sleeping) restless.push_back(&r);
  else if (r.body) r.body->mirrorsAwake = true;
  return g;
}

void Physics::Impl::place(ColRec& r) {
  Collider& c = *r.collider;
  BodyRec* body = owningBody(c);
  r.layer = c.gameObject().layer();
  if (!r.built) {
    // An unusable shape leaves the collider out of both worlds, with placed not set.
    if (!buildShape(r, body != nullptr)) {
      r.built = false;
      return;
    }
    r.built = true;
    r.shape->setUserPointer(&r);  // for the compound pair filters (riderCopyMeets)
  }
  r.stamp = c.transform().worldStamp();
  r.placed = true;
  if (body) {
    r.body = body;
    (c.isTrigger() ? body->triggers : body->solids).push_back(&r);
    body->dirty = true;  // the rebuild gives the ghost its pose
    r.watched = &c.transform();
    watchBody(r.watched, body);
    // With no trigger placed, a solid part needs no ghost; mirrorBodies makes it when the first
    // trigger arrives.
    if (!c.isTrigger() && !anyTriggers()) return;
    r.ghost = makeGhost(r, c.isTrigger() ? kTrigBody : kMirrorBody, poseOf(c.transform()) * r.shapeOffset, false);
    if (c.isTrigger()) {
      // Tests the count before raising it: going from 0 to 1 brings the static solids into the
      // trigger world, going from 1 to 2 does nothing more.
      if (bodyTriggers++ == 0) mirrorStatics();
      triggerPlaced();
    }
    return;
  }
  const btTransform pose = poseOf(c.transform()) * r.shapeOffset;
  r.watched = &c.transform();
  r.watched->addWatch();
  statics.emplace(r.watched, StaticWatch{r.stamp, &r});
  if (c.isTrigger()) {
    r.ghost = makeGhost(r, kTrigStatic, pose, true);
    ++staticTriggers;
    triggerPlaced();
    return;
  }
  r.solid = std::make_unique<btCollisionObject>();
  r.solid->setCollisionShape(r.shape.get());
  r.solid->setWorldTransform(pose);
  r.solid->setUserPointer(&r);
  r.solid->setUserIndex(kUserCollider);
  r.solid->setFriction(c.friction());
  r.solid->setRestitution(c.bounciness());
  // restedThisStep takes an inactive object as rested, which lets resting contacts with this solid
  // be repeated from the last step.
  r.solid->setActivationState(ISLAND_SLEEPING);
  // The mask admits only kGroupDynamic, so static solids form no pairs with each other or with
  // kGroupKinematic.
  dyn.addCollisionObject(r.solid.get(), kGroupStatic, kGroupDynamic);
  if (bodyTriggers > 0) r.ghost = makeGhost(r, kMirrorStatic, pose, true);
}

void Physics::Impl::mirrorStatics() {
  // Having a solid rules out triggers and unplaced records; the ghost test lets a later call add
  // only what is missing.
  for (auto& c : cols)
    if (ColRec& r = *c; !r.body && r.solid && !r.ghost) r.ghost = makeGhost(r, kMirrorStatic, r.solid->getWorldTransform(), true);
}

// Mirrors stay once made: a level that had a trigger volume is likely to have another.
void Physics::Impl::triggerPlaced() {
  // Callers raise their count first, so a sum of 1 means the first trigger of either kind. With 2
  // static triggers and a new one on a body the sum is 3, and the mirrors already exist.
  if (bodyTriggers + staticTriggers == 1) mirrorBodies();
}

void Physics::Impl::mirrorBodies() {
  for (auto& c : cols) {
    ColRec& r = *c;
    if (!r.body || r.ghost || r.collider->isTrigger()) continue;
    // A settled body's parts sit at their place in its mass frame; a dirty one's rebuild
    // places them anyway.
    const btTransform pose =
        r.body->dirty ? poseOf(r.collider->transform()) * r.shapeOffset : r.body->body->getWorldTransform() * r.inBody;
    r.ghost = makeGhost(r, kMirrorBody, pose, false);
  }
}

void Physics::Impl::wakeForOnePass(ColRec& r) {
  // An awake ghost needs no waking, and skipping it keeps a record from being listed twice.
  if (r.ghost->getActivationState() != ISLAND_SLEEPING) return;
  r.ghost->forceActivationState(DISABLE_DEACTIVATION);
  restless.push_back(&r);
}

void Physics::Impl::setMirrorsAwake(BodyRec& b, bool awake) {
  b.mirrorsAwake = awake;
  for (const std::vector<ColRec*>* parts : {&b.solids, &b.triggers})
    for (ColRec* c : *parts)
      if (c->ghost) c->ghost->forceActivationState(awake ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

// After the trigger pass: what was awake for it alone goes back to sleep.
void Physics::Impl::settleGhosts() {
  // Forced, because Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION.
  for (ColRec* r : restless)
    if (r->ghost) r->ghost->forceActivationState(ISLAND_SLEEPING);
  restless.clear();
  for (BodyRec* b : resting) setMirrorsAwake(*b, false);
  resting.clear();
}

// ------------------------------------------------------------------------ Collider

Collider::~Collider() {
  // Still in the world only when its object goes at teardown (no live change ran).
  if (Physics* p = rec_ ? world().get<Physics>() : nullptr) p->impl().removeCollider(*static_cast<ColRec*>(rec_), false);
}

void Collider::onLiveChanged(bool live) {
  Physics::Impl& im = implOf(*this);
  // Only a record is made here; the collider is in neither world until place runs.
  if (live && !rec_) rec_ = &im.addCollider(*this);
  else if (!live && rec_) im.removeCollider(*static_cast<ColRec*>(rec_));
}

void Collider::shapeChanged() {
  if (!rec_) return;
  // A new shape is a new collider for the world: it re-enters what it overlaps.
  Physics::Impl& im = implOf(*this);
  im.removeCollider(*static_cast<ColRec*>(rec_));
  // The new serial makes stillIn fail for events already gathered with the old record, so they are
  // dropped.
  rec_ = &im.addCollider(*this);
}

void Collider::setTrigger(bool on) {
  // An unchanged value must not re-enter the world, which would forget the current pairs.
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
    // Friction leaves the shape alone, so the record and its pairs survive. A static solid takes
    // it at once; a body is marked for rebuild.
    if (r->solid) r->solid->setFriction(friction_);
    if (r->body) r->body->dirty = true;
  }
}
Rigidbody* Collider::attachedRigidbody() const {
  // Placed colliders know their body; others (not yet picked up) look it up.
  if (auto* r = static_cast<ColRec*>(rec_); r && r->placed) return r->body ? r->body->rb : nullptr;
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
  // Out-of-range axes are pulled to the nearest valid one: -1 becomes 0 and 5 becomes 2.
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
  // All the grid values change together, so one shapeChanged covers them and no shape is built
  // from a mix of old and new.
  columns_ = columns, rows_ = rows, cellSize_ = cellSize, heights_ = std::move(heights);
  shapeChanged();
}

}  // namespace farm
