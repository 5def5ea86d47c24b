// Reflection: each component class registers, next to its code, its editor fields and
// the method names that delayed calls, named messages and UI bindings may call. Scene
// loading, delayed calls and messages all use this one table.
//
//   void registerLevel(Registry& r) {
//     r.add<GameController>("GameController")
//         .field("Message", &GameController::Message)
//         .field("Cars", &GameController::Cars)
//         .field("Dialog", &GameController::Dialog).required()
//         .method("PauseGame", &GameController::PauseGame)
//         .method("GameOverMessage", &GameController::GameOverMessage);
//   }
//
// Field types: bool, int, float, double, std::string, Vec2, Vec3, Vec4, Color, Rect, Quat
// (written as Euler degrees), enums (int-backed; by name when names are given), Ref<GameObject>,
// Ref<SomeComponent>, std::shared_ptr<SomeAsset>, std::vector of any of these, and plain records
// with a `static void reflect(RecordBuilder<Self>&)`. Methods take nothing, an int, a bool or
// a float; return values are ignored.
//
// `.required()` after a reference field says the class uses it without a guard, and
// `.check(fn)` adds the class's own judgement of its values; `farm --check-scenes` refuses a
// scene that leaves out a required reference or fails a check.
//
// Include this header from .cpp files only: it is template-heavy on purpose so headers stay light.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace farm {

// GCC's -Wshadow takes a scoped enumerator for a shadow of the math types of the same name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class FieldType {
  Bool,
  Int,
  Float,
  Double,
  String,
  Vec2,
  Vec3,
  Vec4,
  Color,
  Rect,
  Quat,
  Enum,
  ObjectRef,
  ComponentRef,
  Asset,
  Record,
  Array
};
#pragma GCC diagnostic pop

struct FieldInfo {
  std::string name;
  FieldType type = FieldType::Int;
  // Where the field lives, given the owner (a Component* for class fields, the record for record fields).
  std::function<void*(void* owner)> address;

  // ObjectRef and ComponentRef: the C++ type check; ComponentRef: the referenced type
  // (its registered name, for messages: reflect_detail::registeredNameOf(refType)).
  std::function<bool(Entity*)> accepts;
  std::type_index refType = typeid(void);
  // ObjectRef and ComponentRef: assigns the entity (already accepted) and its label.
  std::function<void(void* field, Entity* target, const char* label)> assignRef;
  // ObjectRef and ComponentRef: names the field for faults without touching its target.
  std::function<void(void* field, const char* label)> labelRef;
  // ObjectRef and ComponentRef: the class's operations use it unguarded, so a scene must fill it.
  bool required = false;
  // Asset: the resource kind, and the assignment (false when the asset is of another type).
  std::string assetKind;
  std::function<bool(void* field, std::shared_ptr<Asset>)> assignAsset;
  // Enum: names and values (may be empty: then only numbers load).
  std::vector<std::pair<std::string, int>> enumValues;
  // Record: its fields.
  std::vector<FieldInfo> recordFields;
  // Array: the element description, and the vector's operations.
  std::shared_ptr<FieldInfo> element;
  std::function<size_t(void* field)> arraySize;
  std::function<void(void* field, size_t n)> arrayResize;
  std::function<void*(void* field, size_t i)> arrayAt;
};

struct MethodInfo {
  enum class Arg { None, Int, Bool, Float };
  std::string name;
  Arg arg = Arg::None;
  std::function<void(Component&, int)> call;
};

// What a class's own check finds wrong with a component's values: field name and problem.
using FieldFaults = std::vector<std::pair<std::string, std::string>>;

class ClassInfo {
 public:
  std::string name;
  const ClassInfo* base = nullptr;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // empty for classes scenes cannot add
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::function<void(const Component&, FieldFaults&)> check;  // may be empty

  // Searched in this class, then its bases.
  const FieldInfo* field(std::string_view fieldName) const;
  const MethodInfo* method(std::string_view methodName) const;
  bool isA(const ClassInfo& other) const;
  // Every field, bases first.
  std::vector<const FieldInfo*> allFields() const;
};

template <class S>
class RecordBuilder;

namespace reflect_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
  using Target = T;
};
template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(&T::reflect)>> : std::true_type {};

const std::string& registeredNameOf(std::type_index t);

template <class F>
FieldInfo describe();

}  // namespace reflect_detail

template <class S>
class RecordBuilder {
 public:
  explicit RecordBuilder(std::vector<FieldInfo>& out) : out_(out) {}
  template <class F>
  RecordBuilder& field(const char* name, F S::*member) {
    FieldInfo f = reflect_detail::describe<F>();
    f.name = name;
    f.address = [member](void* owner) -> void* { return &(static_cast<S*>(owner)->*member); };
    out_.push_back(std::move(f));
    return *this;
  }
  template <class E>
  RecordBuilder& enumField(const char* name, E S::*member, std::vector<std::pair<std::string, int>> names) {
    field(name, member);
    out_.back().enumValues = std::move(names);
    return *this;
  }

 private:
  std::vector<FieldInfo>& out_;
};

namespace reflect_detail {

template <class F>
FieldInfo describe() {
  FieldInfo f;
  if constexpr (std::is_same_v<F, bool>) f.type = FieldType::Bool;
  else if constexpr (std::is_same_v<F, int>) f.type = FieldType::Int;
  else if constexpr (std::is_same_v<F, float>) f.type = FieldType::Float;
  else if constexpr (std::is_same_v<F, double>) f.type = FieldType::Double;
  else if constexpr (std::is_same_v<F, std::string>) f.type = FieldType::String;
  else if constexpr (std::is_same_v<F, Vec2>) f.type = FieldType::Vec2;
  else if constexpr (std::is_same_v<F, Vec3>) f.type = FieldType::Vec3;
  else if constexpr (std::is_same_v<F, Vec4>) f.type = FieldType::Vec4;
  else if constexpr (std::is_same_v<F, Color>) f.type = FieldType::Color;
  else if constexpr (std::is_same_v<F, Rect>) f.type = FieldType::Rect;
  else if constexpr (std::is_same_v<F, Quat>) f.type = FieldType::Quat;
  else if constexpr (std::is_enum_v<F>) {
    static_assert(sizeof(F) == sizeof(int), "enum fields must be int-sized");
    f.type = FieldType::Enum;
  } else if constexpr (IsRef<F>::value) {
    using T = typename IsRef<F>::Target;
    if constexpr (std::is_same_v<T, GameObject>) {
      f.type = FieldType::ObjectRef;
      f.accepts = [](Entity* e) { return dynamic_cast<GameObject*>(e) != nullptr; };
      f.assignRef = [](void* field, Entity* e, const char* label) {
        auto* ref = static_cast<Ref<GameObject>*>(field);
        *ref = Ref<GameObject>(dynamic_cast<GameObject*>(e));
        ref->setLabel(label);
      };
      f.labelRef = [](void* field, const char* label) { static_cast<Ref<GameObject>*>(field)->setLabel(label); };
    } else {
      f.type = FieldType::ComponentRef;
      f.accepts = [](Entity* e) { return dynamic_cast<T*>(e) != nullptr; };
      f.refType = typeid(T);
      f.assignRef = [](void* field, Entity* e, const char* label) {
        auto* ref = static_cast<Ref<T>*>(field);
        *ref = Ref<T>(dynamic_cast<T*>(e));
        ref->setLabel(label);
      };
      f.labelRef = [](void* field, const char* label) { static_cast<Ref<T>*>(field)->setLabel(label); };
    }
  } else if constexpr (IsShared<F>::value) {
    using A = typename IsShared<F>::Target;
    f.type = FieldType::Asset;
    f.assetKind = A::kAssetKind;
    f.assignAsset = [](void* field, std::shared_ptr<Asset> a) {
      auto typed = std::dynamic_pointer_cast<A>(a);
      if (a && !typed) return false;
      *static_cast<std::shared_ptr<A>*>(field) = std::move(typed);
      return true;
    };
  } else if constexpr (IsVector<F>::value) {
    using E = typename IsVector<F>::Element;
    f.type = FieldType::Array;
    f.element = std::make_shared<FieldInfo>(describe<E>());
    f.arraySize = [](void* v) { return static_cast<F*>(v)->size(); };
    f.arrayResize = [](void* v, size_t n) { static_cast<F*>(v)->resize(n); };
    f.arrayAt = [](void* v, size_t i) -> void* { return &(*static_cast<F*>(v))[i]; };
  } else if constexpr (HasReflect<F>::value) {
    f.type = FieldType::Record;
    RecordBuilder<F> rb(f.recordFields);
    F::reflect(rb);
  } else {
    static_assert(sizeof(F) == 0, "unsupported field type");
  }
  return f;
}

}  // namespace reflect_detail

class Registry;

template <class T>
class ClassBuilder {
 public:
  ClassBuilder(Registry& r, ClassInfo& info) : registry_(r), info_(info) {}

  template <class F, class C>
  ClassBuilder& field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo f = reflect_detail::describe<F>();
    f.name = name;
    f.address = [member](void* owner) -> void* { return &(static_cast<T*>(static_cast<Component*>(owner))->*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  template <class E, class C>
  ClassBuilder& enumField(const char* name, E C::*member, std::vector<std::pair<std::string, int>> names) {
    field(name, member);
    info_.fields.back().enumValues = std::move(names);
    return *this;
  }
  // Marks the field just added as one the scene must fill (reference fields only).
  ClassBuilder& required() {
    FieldInfo& f = info_.fields.back();
    if (f.type != FieldType::ObjectRef && f.type != FieldType::ComponentRef)
      throw std::logic_error(info_.name + "." + f.name + ": only a reference can be required");
    f.required = true;
    return *this;
  }
  ClassBuilder& check(std::function<void(const T&, FieldFaults&)> fn) {
    info_.check = [fn = std::move(fn)](const Component& c, FieldFaults& out) { fn(static_cast<const T&>(c), out); };
    return *this;
  }
  template <class R, class C>
  ClassBuilder& method(const char* name, R (C::*fn)()) {
    return addMethod(name, MethodInfo::Arg::None, [fn](Component& c, int) { (static_cast<T&>(c).*fn)(); });
  }
  template <class R, class C>
  ClassBuilder& method(const char* name, R (C::*fn)(int)) {
    return addMethod(name, MethodInfo::Arg::Int, [fn](Component& c, int v) { (static_cast<T&>(c).*fn)(v); });
  }
  template <class R, class C>
  ClassBuilder& method(const char* name, R (C::*fn)(bool)) {
    return addMethod(name, MethodInfo::Arg::Bool, [fn](Component& c, int v) { (static_cast<T&>(c).*fn)(v != 0); });
  }
  template <class R, class C>
  ClassBuilder& method(const char* name, R (C::*fn)(float)) {
    return addMethod(name, MethodInfo::Arg::Float,
                     [fn](Component& c, int v) { (static_cast<T&>(c).*fn)(static_cast<float>(v)); });
  }

 private:
  ClassBuilder& addMethod(const char* name, MethodInfo::Arg arg, std::function<void(Component&, int)> call) {
    info_.methods.push_back(MethodInfo{name, arg, std::move(call)});
    return *this;
  }
  Registry& registry_;
  ClassInfo& info_;
};

class Registry {
 public:
  // The process-wide table of component classes.
  static Registry& instance();

  // Registers T under `name`, with base class B (which must be registered first, or be
  // Component/Behaviour). Registering a name twice returns the existing entry's builder.
  template <class T, class B = void>
  ClassBuilder<T> add(const char* name) {
    const ClassInfo* base = nullptr;
    if constexpr (!std::is_void_v<B>) base = find(typeid(B));
    ClassInfo& info = addClass(name, typeid(T), base);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      if (!info.create) info.create = [] { return std::unique_ptr<Component>(new T()); };
    return ClassBuilder<T>(*this, info);
  }
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index type) const;
  std::vector<const ClassInfo*> all() const;
  // A stable copy of `s` (labels of references live as long as the program).
  const char* intern(std::string s);

 private:
  ClassInfo& addClass(const char* name, std::type_index type, const ClassInfo* base);
  std::deque<ClassInfo> classes_;
  std::unordered_map<std::string, ClassInfo*> byName_;
  std::unordered_map<std::type_index, ClassInfo*> byType_;
  std::deque<std::string> interned_;
  std::unordered_map<std::string, const char*> internIndex_;
};

}  // namespace farm
