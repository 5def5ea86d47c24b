/*
 * Keeps scene objects, their transform tree and their components consistent as game code changes
 * them. A transform stores only a local pose; world matrices and rotations are worked out from the
 * parent chain on demand and cached, and a write to a local pose drops the caches of the whole
 * subtree. Activity flows down the same tree: an object is active when it and its ancestors are,
 * and a component goes live when its object is active, it is enabled and neither is destroyed. The
 * World is told of name, tag, component and routine changes so that its own records follow.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace farm {
namespace {
// One counter serves all transforms, so stamps of different transforms can be compared and the
// larger one is the later write.
uint64_t g_stampCounter = 0;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

// object_ is null until GameObject::attach sets it, so a component's constructor must not call
// these.
Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

const char* Component::className() const { return class_ ? class_->name.c_str() : "?"; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  updateLive();
}

// live_ changes before the hook runs, so code called from it already reads the new state, and an
// unchanged result calls nothing. While a batch is open live_ keeps its old value.
void Component::updateLive() {
  if (object_->world_->batchDepth_ > 0) return;  // settled when the batch closes
  const bool live = enabled_ && !destroyed_ && object_->activeInHierarchy_ && !object_->destroyed_;
  if (live == live_) return;
  live_ = live;
  onLiveChanged(live);
}

// ---------------------------------------------------------------- Transform

Transform::~Transform() {
  // The moved list holds raw pointers, so a listed transform must take itself out before it goes.
  if (listedMoved_) std::erase(gameObject().world_->movedTransforms_, this);
}

void Transform::touch() {
  stamp_ = ++g_stampCounter;
  noteMoved();
}

// The subtree's world poses moved with this one; watched ones go on the list. Most
// transforms written often are leaves, so the walk is short.
void Transform::noteMoved() {
  worldKnown_ = rotationKnown_ = false;
  if (watchers_ > 0 && !listedMoved_) {
    listedMoved_ = true;
    gameObject().world_->movedTransforms_.push_back(this);
  }
  for (Transform* c : children_) c->noteMoved();
}

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  touch();
}
void Transform::setLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  touch();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  touch();
}

// Unlike noteMoved this neither lists watchers nor sets a stamp; the write that follows in
// setParent does both.
void Transform::forgetWorld() {
  worldKnown_ = rotationKnown_ = false;
  for (Transform* c : children_) c->forgetWorld();
}

// Scale applies first, then rotation, then translation: with position (1,0,0), scale 2 and no
// rotation or parent, local point (1,0,0) lands at (3,0,0).
Mat4 Transform::localToWorld() const {
  if (worldKnown_) return world_;
  Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
  world_ = parent_ ? parent_->localToWorld() * m : m;
  worldKnown_ = true;
  return world_;
}
Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

// Own rotation and scale do not move the origin, so the parent's matrix is enough.
Vec3 Transform::position() const { return parent_ ? Vec3(parent_->localToWorld() * Vec4(localPosition_, 1.0f)) : localPosition_; }
Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (!rotationKnown_) {
    worldRotation_ = parent_->rotation() * localRotation_;
    rotationKnown_ = true;
  }
  return worldRotation_;
}
// A per-axis product that ignores rotations: under a parent scaled (2,1,1), a child scaled (3,1,1)
// reads (6,1,1) however it is turned.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(Vec3 p) { setLocalPosition(parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1.0f)) : p); }
void Transform::setRotation(Quat q) { setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }
// One write, so watchers below hear of it once.
void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  localPosition_ = parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1.0f)) : p;
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  touch();
}

Vec3 Transform::transformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }
Vec3 Transform::inverseTransformPoint(Vec3 world) const { return Vec3(worldToLocal() * Vec4(world, 1.0f)); }

// The delta is rotated but not scaled, so it is in world units: after a 90 degree yaw, a self move
// of (0,0,1) goes along world +x.
void Transform::translate(Vec3 delta, bool self) { setPosition(position() + (self ? rotation() * delta : delta)); }

void Transform::rotate(Vec3 degrees, bool self) {
  const Quat q = eulerDegrees(degrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (self) setLocalRotation(localRotation_ * q);
  else setRotation(q * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
  Vec3 f = target - position();
  // Closer than about 1e-6 units there is no direction to normalize, so the rotation stays as it
  // is.
  if (glm::dot(f, f) < 1e-12f) return;
  f = glm::normalize(f);
  Vec3 up = worldUp;
  // Within about 0.8 degrees of parallel the cross product below nearly vanishes; z replaces the
  // default y when looking straight up or down.
  if (std::fabs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
  // +z forward: build a basis whose third column is f.
  const Vec3 r = glm::normalize(glm::cross(up, f));
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  setRotation(glm::quat_cast(m));
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->isChildOf(*this)) return;  // would make a cycle
  // The world pose must be read before relinking, while the old parent chain still defines it.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  forgetWorld();
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    // Divides out the new parent's scale per axis: world scale 4 under a parent of 2 gives local
    // 2. A zero parent axis keeps the world value instead of dividing.
    setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
  } else {
    // The local pose is unchanged but the world pose may not be, so a new stamp and the watchers'
    // listing are still needed.
    touch();
  }
  GameObject& o = gameObject();
  o.refreshActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform& Transform::child(size_t i) const {
  if (i >= children_.size())
    throw SceneFault("child " + std::to_string(i) + " of " + gameObject().path() + " (it has " +
                     std::to_string(children_.size()) + ")");
  return *children_[i];
}

// An empty path returns this transform. Only the first live child of a matching name is entered,
// with no going back: for "a/b" with two children called "a", a "b" under the second is not found.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (!c->gameObject().isDestroyed() && c->gameObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// Counts a transform as a child of itself.
bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// A write stamps only the transform written, not its descendants, so the chain is searched: own 5,
// parent 9, root 3 gives 9.
uint64_t Transform::worldStamp() const {
  uint64_t s = stamp_;
  for (const Transform* t = parent_; t; t = t->parent_) s = std::max(s, t->stamp_);
  return s;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::setName(std::string name) {
  if (name == name_) return;
  std::string old = std::move(name_);
  name_ = std::move(name);
  // The index call comes after the swap, so the World sees the new name on the object and gets the
  // old one beside it.
  world_->indexName(*this, old);
}

void GameObject::setTag(std::string tag) {
  if (tag.empty()) tag = "Untagged";
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  world_->indexTag(*this, old);
}

void GameObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_->parent();
  refreshActive(p ? p->gameObject().activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    // Set before the components are updated, because updateLive reads it.
    activeInHierarchy_ = now;
    for (auto& c : components_) {
      c->updateLive();
      // Routines end with their object's deactivation even if the behaviour was disabled.
      if (!now)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) world_->stopRoutines(*b);
    }
  }
  for (Transform* child : transform_->children_) child->gameObject().refreshActive(activeInHierarchy_);
}

std::string GameObject::path() const {
  std::vector<const std::string*> parts;
  for (const Transform* t = transform_; t; t = t->parent()) parts.push_back(&t->gameObject().name_);
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += **it;
  }
  return out;
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // The owner must be set first: updateLive below reads it. The reference c outlasts the move,
  // since the component itself stays where it is on the heap.
  c.object_ = this;
  if (!c.class_) c.class_ = Registry::instance().find(typeid(c));
  components_.push_back(std::move(component));
  behavioursStale_ = true;
  world_->registerComponent(c);
  c.updateLive();
  return c;
}

const std::vector<Behaviour*>& GameObject::behaviours() const {
  if (behavioursStale_) {
    behavioursStale_ = false;
    behaviours_.clear();
    for (auto& c : components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours_.push_back(b);
  }
  return behaviours_;
}

// True means the callback asked to stop, which ends the whole walk. An object that is destroyed,
// or inactive when those are not wanted, hides its entire subtree.
bool GameObject::collectImpl(bool includeInactive, FnRef f) const {
  if (!includeInactive && !activeInHierarchy_) return false;
  if (destroyed_) return false;
  for (auto& c : components_)
    if (!c->destroyed_ && f.call(f.obj, *c)) return true;
  for (Transform* child : transform_->children_)
    if (child->gameObject().collectImpl(includeInactive, f)) return true;
  return false;
}

// ---------------------------------------------------------------- Behaviour

void Behaviour::onLiveChanged(bool live) { world().behaviourLive(*this, live); }

void Behaviour::invoke(std::string_view method, float delay) { world().invoke(*this, method, delay); }
void Behaviour::cancelInvoke(std::string_view method) { world().cancelInvoke(*this, method); }
void Behaviour::startRoutine(Routine routine) { world().startRoutine(*this, std::move(routine)); }
void Behaviour::stopAllRoutines() { world().stopRoutines(*this); }

}  // namespace farm
