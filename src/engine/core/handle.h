// Generational handles: how anything that outlives a call refers to an object or component.
//
// Every GameObject and Component is an Entity with a slot in one process-wide table; the
// slot's generation grows when the entity dies, so a stale handle reads as "missing"
// instead of dangling. Id {0, 0} is null. Main thread only (the engine has no others).
//
// Ref<T> is the field type behaviours keep: get() gives nullptr when missing; operator->
// and operator* throw SceneFault, which the engine catches around each callback, logs as
// "fault <behaviour> <object> <field>" and then goes on with the frame.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace farm {

struct EntityId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  friend bool operator==(EntityId, EntityId) = default;
};

class Entity {
 public:
  Entity();
  virtual ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  EntityId id() const { return id_; }
  // nullptr when the id is null or stale.
  static Entity* resolve(EntityId id);

 private:
  EntityId id_;
};

// A reference to a missing object or component, used where the scene promised one.
class SceneFault : public std::runtime_error {
 public:
  explicit SceneFault(std::string field) : std::runtime_error("missing reference: " + field), field_(std::move(field)) {}
  const std::string& field() const { return field_; }

 private:
  std::string field_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* p) : id_(p ? static_cast<const Entity*>(p)->id() : EntityId{}) {}  // NOLINT: implicit by design
  Ref(T& p) : Ref(&p) {}

  T* get() const { return static_cast<T*>(Entity::resolve(id_)); }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return &deref(); }
  T& operator*() const { return deref(); }
  T& deref() const {
    if (T* p = get()) return *p;
    throw SceneFault(label_ ? label_ : "?");
  }
  EntityId id() const { return id_; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }

  // The field name that a fault names (set by reflection when the scene fills the field).
  void setLabel(const char* label) { label_ = label; }
  const char* label() const { return label_; }

 private:
  EntityId id_{};
  const char* label_ = nullptr;
};

}  // namespace farm
