// Ray casts and overlap tests.
#include "engine/physics/internal.h"

#include <algorithm>
#include <cmath>

namespace farm {

namespace {

// Where the segment from -> to enters the box of half extents `half` posed at `t`: its
// fraction and the world normal of the face it enters by. A segment starting inside hits
// nothing, as Bullet's own cast has it. Bullet casts a ray at a convex shape by iterative
// advancement, about a microsecond a box, stopping up to a centimetre short with a normal
// that leans by the last step's direction; wheels, suspensions and sensors cast thousands
// of rays a second, nearly all at boxes, so those get the exact slab answer.
bool rayBox(const btVector3& half, const btTransform& t, const btVector3& from, const btVector3& to, btScalar& fraction,
            btVector3& normal) {
  // Working in the box's own frame turns the test into three pairs of axis-aligned planes. The map
  // is rigid, so fractions along the segment are the same in both frames.
  const btVector3 a = t.invXform(from), d = t.invXform(to) - a;
  btScalar enter = 0, leave = 1;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // A segment parallel to a pair of faces would divide by almost zero. It either runs between
    // them for its whole length, which leaves the interval alone, or misses the box.
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    // With half 1, a = -3 and d = 4 on one axis, t0 = (-1 + 3) / 4 = 0.5 and t1 = (1 + 3) / 4 = 1,
    // so the segment is between these faces from its middle to its end.
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    // The comparison is strict, so a start exactly on a face (t0 = 0) sets no axis and counts as
    // inside. On a tie between axes the earlier one gives the normal.
    if (t0 > enter) enter = t0, axis = i;
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;  // starts inside
  btVector3 local(0, 0, 0);
  // The face entered looks against the direction of travel: moving towards +x enters by the -x
  // face.
  local[axis] = d[axis] > 0 ? -1 : 1;
  fraction = enter;
  normal = t.getBasis() * local;
  return true;
}

}  // namespace

namespace {

// Collects the hits of one ray in one world. With `all` set, each accepted hit is appended and the
// ray keeps its full length; without it, `best` holds the nearest hit so far and
// m_closestHitFraction shrinks to it. `from` and `to` must be the ends given to rayTest, since the
// box casts and the hit points are worked out from them.
struct RayCb : btCollisionWorld::RayResultCallback {
  Physics::Impl* im;
  uint32_t layers;
  const btCollisionObject* exclude = nullptr;
  std::vector<RawHit>* all = nullptr;
  RawHit best;
  btVector3 from, to;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == exclude) return false;
    // A riding part answers as its copy in its body.
    if (static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() == kUserRider) return false;
    // The group and mask test has to come before the box cast below, or filtered-out boxes would
    // be reported.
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
    // All children are checked before any is cast. Casting some and then returning false would
    // hand the same boxes to Bullet as well and report them twice.
    for (int i = 0; i < n; ++i)
      if (compound.getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    for (int i = 0; i < n && m_closestHitFraction > 0; ++i)
      castBox(o, static_cast<const btBoxShape&>(*compound.getChildShape(i)), t * compound.getChildTransform(i), i);
    return true;
  }
  void castBox(const btCollisionObject& o, const btBoxShape& box, const btTransform& t, int child) {
    btScalar fraction;
    btVector3 normal;
    // Equal fractions keep the hit found first. When collecting all hits the limit stays at 1, so
    // a box entered exactly at the end of the segment is left out.
    if (!rayBox(box.getHalfExtentsWithMargin(), t, from, to, fraction, normal) || !(fraction < m_closestHitFraction)) return;
    // The child number travels in m_triangleIndex, where Bullet's own compound ray test puts it,
    // so addSingleResult finds the part's record in the same way for both.
    btCollisionWorld::LocalShapeInfo part{-1, child};
    btCollisionWorld::LocalRayResult r(&o, child >= 0 ? &part : nullptr, normal, fraction);
    addSingleResult(r, true);
  }
  // Shared by castBox and Bullet's casts. A hit with no record or on an unwanted layer returns the
  // old limit, so it does not hide what lies behind it.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColRec* rec = im->recOf(r.m_collisionObject, idx);
    if (!rec || !(layers & (1u << rec->collider->gameObject().layer()))) return m_closestHitFraction;
    RawHit h;
    h.rec = rec;
    h.fraction = r.m_hitFraction;
    h.normal = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.point = from.lerp(to, r.m_hitFraction);
    // Leaving m_closestHitFraction untouched keeps farther objects in reach of the ray.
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

// Gathers the records that touch `probe`. One record can be pushed several times, once per contact
// point, so the caller removes duplicates.
struct OverlapCb : btCollisionWorld::ContactResultCallback {
  Physics::Impl* im;
  const btCollisionObject* probe;
  uint32_t layers;
  std::vector<ColRec*>* out;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() != kUserRider &&
           ContactResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet can also report points that are close but apart; a negative distance means real
    // penetration.
    if (cp.getDistance() >= 0) return 0;
    // The probe may come as either object of the pair, and the index has to be taken from the
    // other side.
    const bool firstIsProbe = w0->getCollisionObject() == probe;
    ColRec* r = im->recOf(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject(), firstIsProbe ? i1 : i0);
    if (r && (layers & (1u << r->collider->gameObject().layer()))) out->push_back(r);
    return 0;
  }
};

}  // namespace

// Casts through the solid world and, if asked, the trigger world. `all` receives the hits of both,
// solids first and unsorted; `best` receives the nearer of the two nearest hits, and its rec stays
// null on a miss. Pass one or the other: with `all` set no best hit is recorded.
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
    // On equal fractions the solid hit wins.
    if (tr.best.rec && (!b.rec || tr.best.fraction < b.fraction)) b = tr.best;
  }
  if (best) *best = b;
}

// Tests a temporary object that is not added to either world. Triggers are always included, and
// each collider is returned once, in order of serial.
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
  // The same callback serves both worlds, so `found` collects from both; just the mask changes.
  cb.m_collisionFilterMask = kTrigStatic | kTrigBody;
  trig.contactTest(&probe, cb);
  // Sorting brings repeated records together, which std::unique needs, and makes the result
  // independent of the order in which Bullet finds contacts.
  std::sort(found.begin(), found.end(), [](ColRec* a, ColRec* b) { return a->serial < b->serial; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<Collider*> out;
  for (ColRec* r : found) out.push_back(r->collider);
  return out;
}

// Nearest solid hit for the wheels' suspension rays, skipping `exclude`, the vehicle's own body.
// It looks in the solid world alone, so triggers are not seen, and it does not call sync() as the
// public queries do. `out` is overwritten even on a miss.
bool castSolidRay(Physics::Impl& im, const btVector3& from, const btVector3& to, const btRigidBody* exclude, RawHit& out) {
  RayCb cb;
  cb.im = &im, cb.layers = kDefaultRaycastMask, cb.from = from, cb.to = to, cb.exclude = exclude;
  cb.m_collisionFilterGroup = -1, cb.m_collisionFilterMask = -1;
  im.dyn.rayTest(from, to, cb);
  out = cb.best;
  return out.rec != nullptr;
}

namespace {
RaycastHit toHit(const RawHit& h, const btVector3& from, const btVector3& to) {
  RaycastHit out;
  out.point = toVec(h.point);
  out.normal = glm::normalize(toVec(h.normal));
  // The fraction is of the whole segment: 0.25 of a 10 m ray is 2.5 m.
  out.distance = (to - from).length() * h.fraction;
  out.collider = h.rec->collider;
  return out;
}
}  // namespace

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask, bool hitTriggers) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  // `hit` is left as it was whenever the result is false.
  if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return false;
  impl_->sync();
  // The direction may have any length: (0, 0, 5) with maxDistance 10 ends 10 m away, not 50. The
  // cap keeps the end point finite when maxDistance is infinite.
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
  // Nearest first, mixing solids and triggers; serials settle equal distances so the order is
  // repeatable.
  std::sort(all.begin(), all.end(), [](const RawHit& a, const RawHit& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.rec->serial < b.rec->serial;
  });
  for (const RawHit& h : all) out.push_back(toHit(h, from, to));
  return out;
}

std::vector<Collider*> Physics::overlapSphere(Vec3 center, float radius, uint32_t layerMask) {
  // A zero or negative radius becomes a tiny sphere, which acts much like a point test.
  btSphereShape s(std::max(radius, 0.0001f));
  return impl_->overlap(s, btTransform(btQuaternion::getIdentity(), bt(center)), layerMask);
}

std::vector<Collider*> Physics::overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask) {
  btBoxShape s(bt(glm::max(glm::abs(halfExtents), Vec3(0.0001f))));
  return impl_->overlap(s, btTransform(bt(rotation), bt(center)), layerMask);
}

// World box of the collider's shape at its transform's present pose. Returns false, with lo and hi
// untouched, when the collider has no record or no shape.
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

}  // namespace farm
