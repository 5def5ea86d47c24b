// Trigger and contact pairs of a step, and the events they raise.
#include "engine/physics/internal.h"

#include <algorithm>

namespace farm {

namespace {

// Solid contacts closer than this count as touching (Bullet keeps points a little apart).
constexpr float kTouchDistance = 0.01f;

bool liveAndWhole(const Component& c) { return c.isActiveAndEnabled() && !c.isDestroyed() && !c.gameObject().isDestroyed(); }

}  // namespace

bool Physics::Impl::restedThisStep(const btCollisionObject* o) {
  if (o->getUserIndex() == kUserBody) return !static_cast<const BodyRec*>(o->getUserPointer())->activeInStep;
  return !o->isActive();  // static solids are never woken
}

bool Physics::Impl::repeatLastStep(ColRec* a, ColRec* b, const btPersistentManifold& m, std::vector<ContactPair>& out) {
  const bool flipped = a->serial > b->serial;
  if (flipped) std::swap(a, b);
  TriggerPair key{a->serial, b->serial, a, b};
  // Manifolds keep their order from step to step, so the pair after the last one found is
  // nearly always the next.
  auto it = contactPairs.begin() + static_cast<long>(std::min(repeatHint, contactPairs.size()));
  if (it == contactPairs.end() || !(*it == key))
    it = std::lower_bound(contactPairs.begin(), contactPairs.end(), key,
                          [](const ContactPair& x, const TriggerPair& k) { return x < k; });
  if (it == contactPairs.end() || !(*it == key)) return false;
  repeatHint = static_cast<size_t>(it - contactPairs.begin()) + 1;
  // Resting pairs are most of a level's contacts: nothing of them is copied each step.
  ContactPair cp = *it;
  cp.first = cp.count = 0;
  cp.resting = &m;
  cp.flipped = flipped;
  if (!a->body || !b->body) maxPenetration = std::max(maxPenetration, cp.deepest);
  out.push_back(cp);
  return true;
}

std::pair<uint32_t, uint32_t> Physics::Impl::pointsOf(const ContactPair& p, std::vector<RawPoint>& points) const {
  if (!p.resting) return {p.first, p.count};
  const auto first = static_cast<uint32_t>(points.size());
  const btPersistentManifold& m = *p.resting;
  for (int i = 0; i < m.getNumContacts(); ++i) {
    const btManifoldPoint& pt = m.getContactPoint(i);
    if (pt.getDistance() > kTouchDistance) continue;
    if (p.flipped) points.push_back({pt.getPositionWorldOnA(), -pt.m_normalWorldOnB, pt.getDistance()});
    else points.push_back({pt.getPositionWorldOnB(), pt.m_normalWorldOnB, pt.getDistance()});
  }
  return {first, static_cast<uint32_t>(points.size()) - first};
}

ColRec* Physics::Impl::wholeRecOf(const btCollisionObject* o) {
  if (o->getUserIndex() == kUserCollider || o->getUserIndex() == kUserRider) return static_cast<ColRec*>(o->getUserPointer());
  if (o->getUserIndex() == kUserBody) {
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->single && !b->placeholder) return b->solids[0];
  }
  return nullptr;
}

ColRec* Physics::Impl::recOf(const btCollisionObject* o, int index) const {
  if (o->getUserIndex() == kUserCollider || o->getUserIndex() == kUserRider) return static_cast<ColRec*>(o->getUserPointer());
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
  if (!anyTriggers()) return;  // mirrors alone meet nothing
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
  repeatHint = 0;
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
      if (repeatLastStep(fixed0, fixed1, *m, out)) continue;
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
      out[at].deepest = std::max(out[at].deepest, -raw.distance);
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
  // Manifolds keep their order, so the pairs often come sorted already.
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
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
      into.deepest = std::max(into.deepest, out[r].deepest);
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
  // Most objects in touch (ground, bales, parts) have no behaviours at all: nothing to hear
  // the event, so nothing to check.
  const Collider* mine = self.collider.get();
  if (!mine) return;
  const GameObject* carrier = self.bodyObject.get();
  if (mine->gameObject().behaviours().empty() && (!carrier || carrier->behaviours().empty())) return;
  if (!stillIn(e.a) || !stillIn(e.b)) return;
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

}  // namespace farm
