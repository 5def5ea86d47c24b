/*
 * Answers lookups by name or type over the registered classes. A member lookup walks from the
 * class to its bases, so the nearest declaration wins. Registry keeps its classes and interned
 * strings in deques and indexes them with maps; adding at the end of a deque leaves earlier
 * elements in place, which keeps the handed-out pointers valid.
 */
#include "engine/core/reflect.h"

namespace farm {

const FieldInfo* ClassInfo::field(std::string_view fieldName) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const FieldInfo& f : c->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const MethodInfo* ClassInfo::method(std::string_view methodName) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const MethodInfo& m : c->methods)
      if (m.name == methodName) return &m;
  return nullptr;
}

bool ClassInfo::isA(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

// The chain is gathered derived class first and then read backwards: for C based on B based on A
// the fields come out as A, B, C.
std::vector<const FieldInfo*> ClassInfo::allFields() const {
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = this; c; c = c->base) chain.push_back(c);
  std::vector<const FieldInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields) out.push_back(&f);
  return out;
}

Registry& Registry::instance() {
  static Registry r;
  return r;
}

ClassInfo& Registry::addClass(const char* name, std::type_index type, const ClassInfo* base) {
  // A repeated name returns the existing entry; the type and base passed with it are ignored.
  if (auto it = byName_.find(name); it != byName_.end()) return *it->second;
  ClassInfo& info = classes_.emplace_back();
  info.name = name;
  info.type = type;
  info.base = base;
  byName_[info.name] = &info;
  byType_[type] = &info;
  return info;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() const {
  std::vector<const ClassInfo*> out;
  for (const ClassInfo& c : classes_) out.push_back(&c);
  return out;
}

const char* Registry::intern(std::string s) {
  if (auto it = internIndex_.find(s); it != internIndex_.end()) return it->second;
  const std::string& stored = interned_.emplace_back(std::move(s));
  // The characters belong to the deque element, so the pointer survives a rehash of the index.
  internIndex_[stored] = stored.c_str();
  return stored.c_str();
}

namespace reflect_detail {
const std::string& registeredNameOf(std::type_index t) {
  static const std::string unknown = "?";
  const ClassInfo* c = Registry::instance().find(t);
  return c ? c->name : unknown;
}
}  // namespace reflect_detail

}  // namespace farm
