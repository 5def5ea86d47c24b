/*
 * Gives each Entity a table slot for its lifetime and turns an id back into a pointer only while
 * index and generation both match.
 */
#include "engine/core/handle.h"

#include <vector>

namespace farm {
namespace {

struct Slot {
  Entity* ptr = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{1};  // slot 0 is null
  std::vector<uint32_t> free;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

Entity::Entity() {
  Table& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].ptr = this;
  id_ = {index, t.slots[index].generation};
}

Entity::~Entity() {
  Table& t = table();
  Slot& s = t.slots[id_.index];
  s.ptr = nullptr;
  // Ids already handed out now fail the comparison in resolve(), even after the slot is reused:
  // {5, 1} stays missing once slot 5 holds generation 2.
  ++s.generation;
  t.free.push_back(id_.index);
}

Entity* Entity::resolve(EntityId id) {
  if (!id.index) return nullptr;
  const Table& t = table();
  if (id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.ptr : nullptr;
}

}  // namespace farm
