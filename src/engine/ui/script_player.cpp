/*
 * Drives the UI as a finger would, from element paths instead of devices. A press finds the
 * element's centre, injects a touch into Input and records the path and finger id in the
 * EventSystem; release and moveHeld find the finger again through that record, so they need an
 * earlier press of the same path. ScriptPlayer runs a list of such actions in order as their scene
 * and frame come due, and stops for good at the first that fails.
 */
#include "engine/ui/script_player.h"

#include "engine/core/log.h"
#include "engine/ui/elements.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"

namespace farm::ui {

namespace {

struct Needs {
  Input* input = nullptr;
  EventSystem* events = nullptr;
};

bool services(World& world, Needs& n, std::string* error) {
  n.input = world.get<Input>();
  n.events = world.get<EventSystem>();
  if (n.input && n.events) return true;
  if (error) *error = n.input ? "the world has no EventSystem" : "the world has no Input";
  return false;
}

}  // namespace

bool elementCentre(World& world, std::string_view path, Vec2& out) {
  GameObject* o = world.findByPath(path);
  const RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
  if (!rt) return false;
  out = rt->screenRect().center();
  return true;
}

// The path is looked up again on failure only to tell a missing object from one without a
// RectTransform; c is then left as it was.
static bool centreOrError(World& world, std::string_view path, Vec2& c, std::string* error) {
  if (elementCentre(world, path, c)) return true;
  if (error) {
    // Appended piecewise: GCC 12 misreads the chained operator+ form (-Wrestrict).
    std::string e = world.findByPath(path) ? "'" : "no object at path '";
    e.append(path);
    e.append(world.findByPath(path) ? "' has no RectTransform" : "'");
    *error = std::move(e);
  }
  return false;
}

// A finger cannot reach what is not on show or switched off; pressing its centre would
// press whatever lies there instead (a shown page over a hidden one).
static bool reachable(World& world, std::string_view path, std::string* error) {
  // No null check: press() calls this only after centreOrError() has found the object.
  const GameObject* o = world.findByPath(path);
  const char* why = nullptr;
  if (!o->activeInHierarchy()) why = "' is hidden";
  else if (const auto* s = o->getComponent<Selectable>(); s && !s->acceptsPointer()) why = "' is not interactable";
  if (!why) return true;
  if (error) {
    std::string e = "'";
    e.append(path);
    e.append(why);
    *error = std::move(e);
  }
  return false;
}

bool press(World& world, std::string_view path, std::string* error) {
  Needs n;
  Vec2 c;
  if (!services(world, n, error) || !centreOrError(world, path, c, error) || !reachable(world, path, error)) return false;
  // A finger on every platform: a driver holds several controls at once, and the mouse
  // is also what the desktop's steering wheel reads.
  const int id = n.input->nextFreeFingerId();
  n.input->injectTouch(id, TouchPhase::Began, c);
  // Without this record release() and moveHeld() could not find the finger.
  n.events->noteDriverPress(std::string(path), id);
  return true;
}

namespace {
// The finger a driver press holds on `path`; nothing (with the reason) when none does.
std::optional<int> heldFinger(const Needs& n, std::string_view path, std::string* error) {
  std::optional<int> id = n.events->driverPointerFor(path);
  if (!id && error) {
    std::string e = "'";
    e.append(path);
    e.append("' is not pressed");
    *error = std::move(e);
  }
  return id;
}
}  // namespace

bool release(World& world, std::string_view path, std::string* error) {
  Needs n;
  if (!services(world, n, error)) return false;
  const std::optional<int> id = heldFinger(n, path, error);
  if (!id) return false;
  // Dropped before the element is looked up, so a release that then returns false still clears the
  // record.
  n.events->forgetDriverPress(path);
  Vec2 c;
  const bool found = centreOrError(world, path, c, error);
  // Lift the finger even when the element is gone, so nothing stays held.
  const Touch* t = n.input->findTouch(*id);
  // The element's present centre comes first, even if moveHeld() took the finger elsewhere; then
  // the finger's last position, then the origin.
  const Vec2 at = found ? c : t ? t->position : Vec2(0.0f);
  n.input->injectTouch(*id, TouchPhase::Ended, at);
  return found;
}

bool tap(World& world, std::string_view path, std::string* error) {
  if (!press(world, path, error)) return false;
  // The EventSystem must be there, or press() would have failed.
  world.get<EventSystem>()->scheduleRelease(world, std::string(path));
  return true;
}

bool moveHeld(World& world, std::string_view path, Vec2 position, std::string* error) {
  Needs n;
  if (!services(world, n, error)) return false;
  // Only the press record is consulted, so a drag can go on after the element is hidden or gone.
  const std::optional<int> id = heldFinger(n, path, error);
  if (!id) return false;
  n.input->injectTouch(*id, TouchPhase::Moved, position);
  return true;
}

void touch(World& world, int fingerId, TouchPhase phase, Vec2 position) {
  // Makes no press record, so the caller has to end this finger itself.
  if (Input* in = world.get<Input>()) in->injectTouch(fingerId, phase, position);
}

void key(World& world, std::string_view name, bool down) {
  if (Input* in = world.get<Input>()) in->injectKey(name, down);
}

void axis(World& world, std::string_view name, float value) {
  if (Input* in = world.get<Input>()) in->setAxisValue(name, value);
}

ScriptPlayer::ScriptPlayer(InputScript script) : script_(std::move(script)) {}

// Only a flag, so several loads between two steps count as one new scene.
void ScriptPlayer::sceneLoaded(World&) { loadSeen_ = true; }

void ScriptPlayer::step(World& world) {
  const long long now = world.time().frameCount();
  if (now == lastStepFrame_ || failed_) return;
  // A load before the first step belongs to scene 0. The test needs the old lastStepFrame_, so it
  // comes before the update below.
  if (loadSeen_ && lastStepFrame_ >= 0) ++scene_;
  loadSeen_ = false;
  lastStepFrame_ = now;
  const long long frame = world.time().frameInScene();
  while (next_ < script_.actions.size()) {
    const ScriptAction& a = script_.actions[next_];
    // An action for scene 1, frame 10 waits all through scene 0, whatever the frame; one for scene
    // 0 still pending when scene 1 starts runs at once. The first action not yet due holds back
    // those after it.
    if (a.scene > scene_ || (a.scene == scene_ && a.frame > frame)) break;
    const size_t index = next_++;
    if (!apply(world, a, index)) return;
  }
}

bool ScriptPlayer::apply(World& world, const ScriptAction& a, size_t index) {
  std::string error;
  bool ok = true;
  // Touch, key and axis report no failure, so only the path actions can end the run.
  switch (a.kind) {
    case ScriptAction::Kind::Tap: ok = tap(world, a.path, &error); break;
    case ScriptAction::Kind::Press: ok = press(world, a.path, &error); break;
    case ScriptAction::Kind::Release: ok = release(world, a.path, &error); break;
    case ScriptAction::Kind::Touch: touch(world, a.index, a.phase, a.position); break;
    case ScriptAction::Kind::Key: key(world, a.name, a.down); break;
    case ScriptAction::Kind::Axis: axis(world, a.name, a.value); break;
  }
  if (ok) return true;
  // From here on step() returns at once and finished() is true.
  failed_ = true;
  failure_ = "input script action " + std::to_string(index) + " (frame " + std::to_string(a.frame) + "): " + error;
  Log::error(failure_);
  world.application().quit();
  return false;
}

}  // namespace farm::ui
