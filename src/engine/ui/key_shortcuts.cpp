#include "engine/ui/key_shortcuts.h"

#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"

namespace farm::ui {
namespace {
// A pedal, lever or drag bar is held down; a button (camera, pause) is one click.
bool holdControl(const GameObject& o) { return o.getComponent<EventTrigger>() || o.getComponent<Scrollbar>(); }
}  // namespace

KeyShortcuts::KeyShortcuts(std::vector<Shortcut> table) : table_(std::move(table)), held_(table_.size()) {}

KeyShortcuts& KeyShortcuts::install(World& world, std::vector<Shortcut> table) {
  if (KeyShortcuts* k = world.get<KeyShortcuts>()) {
    k->releaseAll(world);
    k->table_ = std::move(table);
    k->held_.assign(k->table_.size(), {});
    return *k;
  }
  return world.add(std::make_unique<KeyShortcuts>(std::move(table)));
}

bool KeyShortcuts::pressFirstShown(World& world, size_t i) {
  Held& h = held_[i];
  for (const std::string& p : table_[i].paths) {
    GameObject* o = world.findByPath(p);
    if (o && o->activeInHierarchy() && press(world, p)) {
      h.path = p;
      h.pressedNow = true;
      if (Input* in = world.get<Input>())
        for (const std::string& k : table_[i].keyNames())
          if (in->key(k) || in->keyDown(k)) in->claimKey(k);
      return true;
    }
  }
  return false;
}

void KeyShortcuts::releaseAll(World& world) {
  for (Held& h : held_) {
    if (!h.path.empty()) release(world, h.path);
    h = {};
  }
}

void KeyShortcuts::step(World& world) {
  if (steppedFrame_ == world.time().frameCount()) return;
  steppedFrame_ = world.time().frameCount();
  const Input* in = world.get<Input>();
  if (!in || world.suspended()) return;
  // Every row's keys are read before any press claims them: rows sharing a key all see it.
  std::vector<char> down(table_.size());
  for (size_t i = 0; i < table_.size(); ++i) down[i] = table_[i].down(*in);
  for (size_t i = 0; i < table_.size(); ++i) {
    Held& h = held_[i];
    if (down[i] && !h.down) {
      h.down = true;
      pressFirstShown(world, i);
    } else if (!down[i] && h.down) {
      if (!h.path.empty()) release(world, h.path);
      h = {};
      continue;
    }
    if (!h.down) continue;
    // A held control hidden under the key lets go; a pedal shown again while the key is
    // still down is pressed anew, as a finger put back on it would be, so holding W through
    // a pause drives on after the resume.
    if (!h.path.empty()) {
      GameObject* o = world.findByPath(h.path);
      if (!o || !o->activeInHierarchy()) {
        release(world, h.path);
        h.path.clear();
        h.rePress = o && holdControl(*o);
      }
    } else if (h.rePress && pressFirstShown(world, i)) {
      h.rePress = false;
      continue;
    }
    if (h.path.empty() || table_[i].dragTo < 0) continue;
    if (h.pressedNow) {
      h.pressedNow = false;
      continue;
    }
    GameObject* o = world.findByPath(h.path);
    if (const Scrollbar* bar = o ? o->getComponent<Scrollbar>() : nullptr)
      moveHeld(world, h.path, bar->screenPoint(table_[i].dragTo));
  }
}

}  // namespace farm::ui
