// Scene objects, their transforms and components, and behaviours (the game's code).
//
// Ownership: the World owns every GameObject; a GameObject owns its components (the
// Transform is always the first). Raw pointers and references are for the length of one
// call; anything kept longer is a Ref<T> (handle.h).
//
// Lifecycle of a behaviour (the frame loop drives it, world.h):
//   start()        once, before its first callback of any kind, in the first frame in
//                  which it is enabled on an active object (a behaviour added during
//                  another's start starts in the same pass);
//   onEnable() / onDisable()   when "enabled and active in hierarchy" turns on / off;
//   physicsStep()  each fixed step of 0.02 s of scaled time;
//   update(), lateUpdate(), gui()   each frame while enabled and active;
//   trigger and contact callbacks after each physics step;
//   onDestroy()    at the end of the frame in which it (or its object) was destroyed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace farm {

class World;
class GameObject;
class Transform;
class ClassInfo;
class Behaviour;
class Collider;    // engine/physics
struct Collision;  // engine/physics

// Layers: one per object, 0..31. Ray casts skip kIgnoreRaycastLayer unless asked.
inline constexpr int kDefaultLayer = 0;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kUiLayer = 5;
inline constexpr uint32_t kDefaultRaycastMask = ~(1u << kIgnoreRaycastLayer);

class Component : public Entity {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  const ClassInfo* classInfo() const { return class_; }
  // Registered class name ("Camera", "GameController"); "?" for unregistered classes.
  const char* className() const;

  // Components without an enabled switch (Transform) always read true.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled, and its object active in hierarchy, and not destroyed.
  bool isActiveAndEnabled() const { return live_; }
  bool isDestroyed() const { return destroyed_; }

  template <class T>
  T* getComponent() const;

 protected:
  Component() = default;
  // Engine hook: "enabled and active in hierarchy" changed (also false just before
  // destruction). Modules use it to add or remove colliders, lights, sources ...
  virtual void onLiveChanged(bool live) { (void)live; }

 private:
  friend class GameObject;
  friend class World;
  friend class Behaviour;
  void updateLive();
  GameObject* object_ = nullptr;
  const ClassInfo* class_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;
  bool destroyed_ = false;
};

class Transform final : public Component {
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return toEulerDegrees(localRotation_); }
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(eulerDegrees(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setPositionAndRotation(Vec3 p, Quat q);
  Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
  void setEulerAngles(Vec3 degrees) { setRotation(eulerDegrees(degrees)); }

  Vec3 forward() const { return forwardOf(rotation()); }
  Vec3 up() const { return upOf(rotation()); }
  Vec3 right() const { return rightOf(rotation()); }

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }

  // Moves by `delta`, in the object's own axes when `self` (the default), else world axes.
  void translate(Vec3 delta, bool self = true);
  // Turns by Euler degrees, about the object's own axes when `self`.
  void rotate(Vec3 degrees, bool self = true);
  void lookAt(Vec3 worldTarget, Vec3 worldUp = {0, 1, 0});

  Transform* parent() const { return parent_; }
  // Keeps the world pose when `keepWorld` (the default), else keeps the local pose.
  void setParent(Transform* parent, bool keepWorld = true);
  Transform& root();
  size_t childCount() const { return children_.size(); }
  // Out of range is a scene fault (the object has fewer children than the scene assumed),
  // logged by the callback's guard like any missing reference.
  Transform& child(size_t i) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Descendant by "a/b/c" relative path (including inactive ones); nullptr if none.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& ancestor) const;

  // Grows whenever this transform's local pose changes (engine-wide counter); physics
  // compares it with the stamp of its last write to spot moves made by game code.
  uint64_t stamp() const { return stamp_; }
  // Highest stamp on the way to the root: any change of the world pose raises it.
  uint64_t worldStamp() const;

  // A module that mirrors this transform's world pose (physics, for static colliders)
  // watches it: a write to it or to an ancestor then lists it, once, in
  // World::movedTransforms() until that list is cleared. Counted, so watches nest.
  void addWatch() { ++watchers_; }
  void removeWatch() {
    if (watchers_ > 0) --watchers_;
  }
  bool watched() const { return watchers_ > 0; }

  ~Transform() override;

 private:
  friend class GameObject;
  friend class World;
  void touch();
  void noteMoved();
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t stamp_ = 0;
  uint32_t watchers_ = 0;
  bool listedMoved_ = false;  // in the World's moved list
  // World matrix and rotation, kept until this or an ancestor moves (noteMoved walks the
  // subtree on every write): wheels, suspensions and cameras read deep poses many times a
  // frame, and each read multiplied the whole chain up to the root.
  mutable Mat4 world_{1.0f};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable bool worldKnown_ = false;
  mutable bool rotationKnown_ = false;
  void forgetWorld();
};

class GameObject final : public Entity {
 public:
  ~GameObject() override;

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Takes effect at once for lookups and callbacks.
  void setActive(bool active);
  bool isDestroyed() const { return destroyed_; }

  Transform& transform() const { return *transform_; }
  // "Canvas/Controls/Race": names from the root, joined by '/'.
  std::string path() const;

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component& attach(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The behaviours among components(), in the same order (destroyed ones included until
  // they go). Kept between calls and remade after components are added or removed, so
  // hold it by index across anything that may add one.
  const std::vector<Behaviour*>& behaviours() const;

  // First component of kind T on this object (destroyed ones skipped).
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object and its descendants, depth first in child order.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collect(includeInactive, [&](Component& c) {
      if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
      return false;
    });
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    collect(includeInactive, [&](Component& c) {
      found = dynamic_cast<T*>(&c);
      return found != nullptr;
    });
    return found;
  }
  template <class T>
  T* getComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
      if (T* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
  }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  GameObject(World& world, std::string name);
  template <class F>
  void collect(bool includeInactive, F&& f) const {
    collectImpl(includeInactive, FnRef(f));
  }
  struct FnRef {
    template <class F>
    explicit FnRef(F& f) : obj(&f), call([](void* o, Component& c) { return (*static_cast<F*>(o))(c); }) {}
    void* obj;
    bool (*call)(void*, Component&);
  };
  bool collectImpl(bool includeInactive, FnRef f) const;
  void refreshActive(bool parentActive);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = kDefaultLayer;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  bool keepOnLoad_ = false;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  mutable std::vector<Behaviour*> behaviours_;
  mutable bool behavioursStale_ = true;
};

template <class T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}

class Routine;

// Base of the game's behaviours. Every callback is optional.
class Behaviour : public Component {
 public:
  virtual void start() {}
  virtual void update() {}
  virtual void physicsStep() {}
  virtual void lateUpdate() {}
  virtual void gui() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider& other) { (void)other; }
  virtual void onTriggerStay(Collider& other) { (void)other; }
  virtual void onTriggerExit(Collider& other) { (void)other; }
  virtual void onContactEnter(const Collision& c) { (void)c; }
  virtual void onContactStay(const Collision& c) { (void)c; }
  virtual void onContactExit(const Collision& c) { (void)c; }

  bool started() const { return started_; }

  // Calls this behaviour's registered method `method` after `delay` scaled seconds.
  void invoke(std::string_view method, float delay);
  void cancelInvoke(std::string_view method);
  // Starts a waiting routine owned by this behaviour (runs to its first wait now).
  void startRoutine(Routine routine);
  void stopAllRoutines();

 protected:
  void onLiveChanged(bool live) override;

 private:
  friend class World;
  bool started_ = false;
  bool startQueued_ = false;
};

}  // namespace farm
