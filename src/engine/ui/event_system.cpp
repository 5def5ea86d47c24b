/*
 * Turns the frame's touches and left mouse button into pointer events on scene objects. beginFrame
 * runs scripted input, key shortcuts and due driver releases first, so that what they inject is
 * seen by dispatch in the same frame. Dispatch compares input with the stored pointers and calls
 * press, move or release; these find targets with raycast and handlerFor and deliver through send.
 * Handlers run inside those calls and can cause the pointer list to grow, so a Pointer reference
 * is looked up again by id after events have gone out.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "engine/ui/key_shortcuts.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"

namespace farm::ui {

namespace {

bool takesHits(const GameObject& o) {
  if (const Image* img = o.getComponent<Image>(); img && img->isActiveAndEnabled() && img->raycastTarget) return true;
  if (const Text* txt = o.getComponent<Text>(); txt && txt->isActiveAndEnabled() && txt->raycastTarget) return true;
  return false;
}

// Reads only the interactable flag, so a Selectable that is itself disabled still blocks its
// object and everything below it.
bool switchedOff(const GameObject& o) {
  for (const Selectable* s : o.getComponents<Selectable>())
    if (!s->interactable) return true;
  return false;
}

// Depth first in child order: the last hit found is the topmost.
void walk(const Transform& t, const Rect& container, float scale, bool blocked, Vec2 point, GameObject*& top) {
  const GameObject& o = t.gameObject();
  if (!o.activeInHierarchy() || o.isDestroyed()) return;
  // Blocking is inherited: once an ancestor is switched off, no descendant can lift it.
  blocked = blocked || switchedOff(o);
  Rect own = container;
  // A Canvas keeps the rectangle it was given, since its area is already worked out; other
  // elements are placed inside their parent's rectangle.
  if (const RectTransform* rt = o.getComponent<RectTransform>(); rt && !o.getComponent<Canvas>())
    own = RectTransform::place(container, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta);
  if (!blocked && o.getComponent<RectTransform>() && takesHits(o)) {
    // Layout is in canvas units and the pointer in pixels. At scale 2, an element at x 10 with
    // width 50 covers pixels 20 to 120.
    const Rect screen{own.x * scale, own.y * scale, own.width * scale, own.height * scale};
    if (screen.contains(point)) top = const_cast<GameObject*>(&o);
  }
  // Children are tried even when the point misses this object, because a child may extend beyond
  // its parent's rectangle.
  for (const Transform* c : t.children()) walk(*c, own, scale, blocked, point, top);
}

template <class F>
void send(World& world, GameObject* target, F&& call) {
  if (!target || target->isDestroyed() || !target->activeInHierarchy()) return;
  const auto& comps = target->components();
  // The size is read again on each pass because a handler may add components while the loop runs.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    auto* h = dynamic_cast<PointerHandler*>(c);
    if (!h || !c->isActiveAndEnabled()) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c)) world.ensureStarted(*b);
    // Starting the behaviour runs its own code, which may destroy the component before the event
    // arrives.
    if (c->isDestroyed()) continue;
    world.guarded(*c, [&] { call(*h); });
  }
}

}  // namespace

GameObject* EventSystem::raycast(World& world, Vec2 screenPos) {
  GameObject* top = nullptr;
  for (Canvas* c : Canvas::topLevel(world)) {
    GameObject* hit = nullptr;
    walk(c->transform(), c->canvasRect(), c->scale(), false, screenPos, hit);
    // A canvas without a hit leaves the result of an earlier one standing, so empty areas of an
    // upper canvas let the pointer through.
    if (hit) top = hit;
  }
  return top;
}

GameObject* EventSystem::handlerFor(GameObject* hit) {
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) return &t->gameObject();
  return nullptr;
}

bool EventSystem::touchPath(World& world) { return world.application().platform() == PlatformCode::Android; }

GameObject* EventSystem::pressedBy(int pointerId) const {
  for (const Pointer& p : pointers_)
    if (p.id == pointerId && p.down) return p.pressed.get();
  return nullptr;
}

// Finds or creates the entry for an id. Creating one may reallocate the list, which invalidates
// references obtained earlier.
EventSystem::Pointer& EventSystem::pointer(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

void EventSystem::beginFrame(World& world) {
  if (auto* player = world.get<ScriptPlayer>()) player->step(world);
  // Keys (a script's among them) press their controls before this frame's dispatch.
  if (auto* keys = world.get<KeyShortcuts>()) keys->step(world);
  runDueReleases(world);
  dispatch(world);
}

void EventSystem::sceneUnloading(World&) {
  // Fingers held across a load do not press the new scene's buttons until lifted.
  for (Pointer& p : pointers_) {
    // No up, click or end drag is sent here; the press is simply dropped.
    if (p.down) p.ignore = true;
    p.down = false;
    p.dragging = false;
    p.pressed = Ref<GameObject>();
  }
}

void EventSystem::dispatch(World& world) {
  // Recorded before any event goes out, so a tap requested by a handler counts this frame's
  // dispatch as already begun.
  lastDispatch_ = world.time().frameCount();
  Input* in = world.get<Input>();
  if (!in) return;
  // Fingers press on every platform (a touch screen, or a driver's injected fingers); the
  // phone path has no mouse of its own (the desktop feeds it in as a finger there).
  for (Pointer& p : pointers_) p.seen = false;
  const std::vector<Touch> touches = in->touches();  // handlers may inject
  for (const Touch& t : touches) {
    Pointer& p = pointer(t.fingerId);
    p.seen = true;
    const bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    if (p.ignore) {
      // The lift that ends the inert state is itself swallowed; the finger's next touch presses
      // normally.
      if (over) p.ignore = false;
      continue;
    }
    if (over) {
      if (p.down) release(world, pointer(t.fingerId), t.position, t.phase == TouchPhase::Cancelled);
      continue;
    }
    if (!p.down) press(world, pointer(t.fingerId), t.position);
    else if (t.position != p.position) move(world, pointer(t.fingerId), t.position);
  }
  for (size_t i = 0; i < pointers_.size(); ++i)
    if (!pointers_[i].seen && pointers_[i].id != PointerEventData::kMouseId) {
      // A touch that vanished without an end phase counts as lifted at its last position, so it
      // can still click.
      if (pointers_[i].down) release(world, pointers_[i], pointers_[i].position, false);
      pointers_[i].ignore = false;
    }
  std::erase_if(pointers_, [](const Pointer& p) { return !p.seen && !p.down && p.id != PointerEventData::kMouseId; });
  if (touchPath(world)) return;
  const Vec2 pos = in->mousePosition();
  const bool held = in->mouseButton(Input::kMouseLeft);
  const bool went = in->mouseButtonDown(Input::kMouseLeft);
  Pointer& m = pointer(PointerEventData::kMouseId);
  if (m.ignore) {
    if (held) return;
    m.ignore = false;
  }
  // A button pressed and let go within one frame has went set but held clear: it is pressed here
  // and released below, giving a full click.
  if (!m.down && (held || went)) press(world, pointer(PointerEventData::kMouseId), pos);
  else if (m.down && pos != m.position) move(world, pointer(PointerEventData::kMouseId), pos);
  Pointer& m2 = pointer(PointerEventData::kMouseId);
  if (m2.down && !held) release(world, m2, pos, false);
}

void EventSystem::suspendChanged(World& world, bool suspended) {
  if (!suspended) return;
  // What was held under the cover gives up (up and end drag, no click) and stays inert
  // until lifted, as touches do when a phone's game loses its screen.
  for (size_t i = 0; i < pointers_.size(); ++i) {
    if (!pointers_[i].down) continue;
    const int id = pointers_[i].id;
    release(world, pointers_[i], pointers_[i].position, true);
    // Set after the release, and by id, because the release's handlers may have moved the entry.
    pointer(id).ignore = true;
  }
}

namespace {

PointerEventData eventOf(int id, Vec2 pos, Vec2 pressPos, Vec2 delta, GameObject* pressed, GameObject* hit, bool dragging) {
  PointerEventData e;
  e.pointerId = id;
  e.position = pos;
  e.pressPosition = pressPos;
  e.delta = delta;
  e.pressed = pressed;
  e.hit = hit;
  e.dragging = dragging;
  return e;
}

}  // namespace

void EventSystem::press(World& world, Pointer& p, Vec2 pos) {
  const int id = p.id;
  // The pointer counts as down even when nothing was hit, so a finger sliding onto a button later
  // does not press it.
  p.down = true;
  p.dragging = false;
  p.position = p.pressPosition = pos;
  GameObject* hit = raycast(world, pos);
  GameObject* target = handlerFor(hit);
  p.pressed = Ref<GameObject>(target);
  if (!target) return;
  const PointerEventData e = eventOf(id, pos, pos, Vec2(0.0f), target, hit, false);
  send(world, target, [&](PointerHandler& h) { h.onPointerDown(e); });
}

void EventSystem::move(World& world, Pointer& p, Vec2 pos) {
  const int id = p.id;
  const Vec2 delta = pos - p.position;
  p.position = pos;
  GameObject* target = p.pressed.get();
  if (!target) return;
  bool begin = false;
  // The distance is from the press point and must exceed the threshold. With 5, a press at (100,
  // 100) moved to (103, 104) is exactly 5 away and starts no drag; (104, 104) does.
  if (!p.dragging && glm::length(pos - p.pressPosition) > dragThreshold) {
    p.dragging = true;
    begin = true;
  }
  if (!p.dragging) return;
  const Vec2 pressPos = p.pressPosition;
  const PointerEventData e = eventOf(id, pos, pressPos, delta, target, raycast(world, pos), true);
  // `p` may move in memory if a handler presses; everything needed is copied above.
  if (begin) send(world, target, [&](PointerHandler& h) { h.onBeginDrag(e); });
  send(world, target, [&](PointerHandler& h) { h.onDrag(e); });
}

void EventSystem::release(World& world, Pointer& p, Vec2 pos, bool cancelled) {
  const int id = p.id;
  // A lift at a new position is first handled as a move, so a last jump can still begin a drag.
  if (pos != p.position) move(world, pointer(id), pos);
  Pointer& q = pointer(id);
  GameObject* target = q.pressed.get();
  const bool dragging = q.dragging;
  const Vec2 pressPos = q.pressPosition;
  // State is cleared before the events, so handlers calling pressedBy already see this pointer as
  // up.
  q.down = false;
  q.dragging = false;
  q.pressed = Ref<GameObject>();
  if (!target) return;
  GameObject* hit = raycast(world, pos);
  const PointerEventData e = eventOf(id, pos, pressPos, Vec2(0.0f), target, hit, dragging);
  send(world, target, [&](PointerHandler& h) { h.onPointerUp(e); });
  // The handler is looked up after pointer-up has run, so an object disabled by its own up handler
  // gets no click. A drag does not prevent the click if it ends over the same object.
  if (!cancelled && handlerFor(hit) == target) send(world, target, [&](PointerHandler& h) { h.onPointerClick(e); });
  if (dragging) send(world, target, [&](PointerHandler& h) { h.onEndDrag(e); });
}

std::optional<int> EventSystem::driverPointerFor(std::string_view path) const {
  for (const DriverPress& d : driverPresses_)
    if (d.path == path) return d.pointerId;
  return std::nullopt;
}

void EventSystem::noteDriverPress(std::string path, int pointerId) { driverPresses_.push_back({std::move(path), pointerId}); }

// Removes only the first record for the path; if it was noted twice, the second remains.
void EventSystem::forgetDriverPress(std::string_view path) {
  auto it = std::find_if(driverPresses_.begin(), driverPresses_.end(), [&](const DriverPress& d) { return d.path == path; });
  if (it != driverPresses_.end()) driverPresses_.erase(it);
}

void EventSystem::scheduleRelease(World& world, std::string path) {
  const long long now = world.time().frameCount();
  // The press must be dispatched once before its release: this frame if dispatch is still
  // to come, else the next one.
  const long long due = lastDispatch_ == now ? now + 2 : now + 1;
  pendingReleases_.push_back({std::move(path), due});
}

void EventSystem::runDueReleases(World& world) {
  const long long now = world.time().frameCount();
  std::vector<PendingRelease> due;
  // Due entries are taken out of the list before any release runs, so nothing iterates over
  // pendingReleases_ while outside code is called.
  std::erase_if(pendingReleases_, [&](const PendingRelease& r) {
    if (r.dueFrame > now) return false;
    due.push_back(r);
    return true;
  });
  for (const PendingRelease& r : due) {
    std::string error;
    if (!ui::release(world, r.path, &error)) Log::error("ui: tap of " + r.path + ": " + error);
  }
}

}  // namespace farm::ui
