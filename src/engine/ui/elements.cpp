/*
 * Turns pointer events into button clicks, scrollbar values and event trigger calls. Handlers come
 * as bindings, which find a method by name through reflection, or as plain callables, and both run
 * through the World's guarded() with the component that fires them. A scrollbar maps the pointer
 * to a value through its screen rectangle, then moves its handle by anchors before telling its
 * listeners. Fill amounts and scrollbar values are held to 0..1 by their setters and again when
 * read.
 */
#include "engine/ui/elements.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/layout.h"

namespace farm::ui {

// The lookup happens inside guarded() as well, so the SceneFault for a missing method is raised
// there, just like a fault in the called method.
void Binding::invoke(Component& owner) const {
  World& w = owner.world();
  w.guarded(owner, [&] {
    GameObject& t = target.deref();
    Component* found = nullptr;
    for (auto& c : t.components()) {
      if (c->isDestroyed() || !c->classInfo()) continue;
      // An empty component name accepts any class. Otherwise the exact name is tried first, and
      // only then the registry, so that a binding naming a base class also accepts a derived
      // component.
      const bool classOk = component.empty() || c->classInfo()->name == component || [&] {
        const ClassInfo* want = Registry::instance().find(component);
        return want && c->classInfo()->isA(*want);
      }();
      // A class match without the method does not end the search; the first component that has
      // both wins.
      if (classOk && c->classInfo()->method(method)) {
        found = c.get();
        break;
      }
    }
    if (!found)
      throw SceneFault((target.label() ? std::string(target.label()) : std::string("target")) + " (" + t.path() + " has no " +
                       (component.empty() ? std::string("component") : component) + " with " + method + ")");
    // The stored argument is passed only when hasArgument is set, which keeps a call with 0
    // distinct from a call with none.
    w.callMethod(*found, method, hasArgument ? std::optional<int>(argument) : std::nullopt);
  });
}

// One ancestor Selectable that is not interactable blocks everything beneath it. The walk starts
// at the parent because this component's own state is tested first.
bool Selectable::acceptsPointer() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (Transform* t = transform().parent(); t; t = t->parent())
    for (Selectable* s : t->gameObject().getComponents<Selectable>())
      if (!s->interactable) return false;
  return true;
}

float Image::fillAmount() const {
  // Tested before the clamp because NaN passes through std::clamp unchanged; infinity therefore
  // reads as 0, not 1.
  if (!std::isfinite(fillAmount_)) return 0.0f;
  return std::clamp(fillAmount_, 0.0f, 1.0f);
}

void Image::setFillAmount(float amount) { fillAmount_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f; }

Color Button::currentColor() const {
  if (!interactable) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

// Does not test interactable itself; onPointerClick() does that before calling. Bindings run
// before listeners.
void Button::click() {
  Log::event("click", Log::escape(gameObject().path()));
  // Index loops: a handler may add bindings or listeners.
  for (size_t i = 0; i < onClick.size(); ++i) onClick[i].invoke(*this);
  for (size_t i = 0; i < listeners_.size(); ++i) {
    // Copied because a listener that adds another may reallocate the vector while this one is
    // still running.
    auto fn = listeners_[i];
    world().guarded(*this, fn);
  }
}

// Pressed is recorded even while the button is not interactable; currentColor() tests interactable
// first, so the disabled colour still wins.
void Button::onPointerDown(const PointerEventData&) { pressed_ = true; }
void Button::onPointerUp(const PointerEventData&) { pressed_ = false; }
void Button::onPointerClick(const PointerEventData&) {
  if (interactable && isActiveAndEnabled()) click();
}

float Scrollbar::value() const {
  if (!std::isfinite(value_)) return 0.0f;
  return std::clamp(value_, 0.0f, 1.0f);
}

void Scrollbar::setValue(float v) {
  v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  // Compared after clamping, so dragging on past the end neither moves the handle nor notifies
  // again, and a listener that sets the same value back does not recurse.
  if (v == value_) return;
  value_ = v;
  placeHandle();
  for (size_t i = 0; i < valueListeners_.size(); ++i) {
    auto fn = valueListeners_[i];
    world().guarded(*this, [&] { fn(v); });
  }
}

namespace {

// Where along the bar a screen point lies, 0 at the value-0 end, 1 at the other.
float along(const Rect& r, Scrollbar::Direction d, Vec2 p) {
  const bool horizontal = d == Scrollbar::Direction::LeftToRight || d == Scrollbar::Direction::RightToLeft;
  const float len = horizontal ? r.width : r.height;
  if (len <= 0) return 0;
  float t = horizontal ? (p.x - r.x) / len : (p.y - r.y) / len;
  // The fraction is measured from r.x or r.y, so the two reversed directions flip it. It is not
  // clamped: a point outside the bar gives less than 0 or more than 1.
  if (d == Scrollbar::Direction::RightToLeft || d == Scrollbar::Direction::TopToBottom) t = 1 - t;
  return t;
}

}  // namespace

float Scrollbar::valueFromPointer(Vec2 screenPos) const {
  const RectTransform* rt = getComponent<RectTransform>();
  if (!rt) return value();
  const float handle = std::clamp(size, 0.0f, 1.0f);
  const float travel = 1 - handle;
  // A handle that fills the bar has nowhere to go, and the division below would be by zero.
  if (travel <= 0) return 0;
  const float t = along(rt->screenRect(), direction, screenPos) - grabOffset_;
  // The handle's centre runs from handle/2 to 1 - handle/2. With size 0.2, no grab offset and a
  // pointer at 0.7 of the bar, the value is (0.7 - 0.1) / 0.8 = 0.75.
  return std::clamp((t - handle * 0.5f) / travel, 0.0f, 1.0f);
}

Vec2 Scrollbar::screenPoint(float v) const {
  const RectTransform* rt = getComponent<RectTransform>();
  if (!rt) return Vec2(0.0f);
  const Rect r = rt->screenRect();
  const float handle = std::clamp(size, 0.0f, 1.0f);
  // The inverse of valueFromPointer() with no grab offset: value 0.75 at size 0.2 gives 0.75 * 0.8
  // + 0.1 = 0.7 of the bar.
  const float t = std::clamp(v, 0.0f, 1.0f) * (1 - handle) + handle * 0.5f;
  switch (direction) {
    case Direction::LeftToRight: return {r.x + t * r.width, r.y + r.height * 0.5f};
    case Direction::RightToLeft: return {r.x + (1 - t) * r.width, r.y + r.height * 0.5f};
    case Direction::BottomToTop: return {r.x + r.width * 0.5f, r.y + t * r.height};
    case Direction::TopToBottom: return {r.x + r.width * 0.5f, r.y + (1 - t) * r.height};
  }
  return r.center();
}

void Scrollbar::onPointerDown(const PointerEventData& e) {
  const RectTransform* rt = getComponent<RectTransform>();
  if (!rt) return;
  const float handle = std::clamp(size, 0.0f, 1.0f);
  const float centre = value() * (1 - handle) + handle * 0.5f;
  const float t = along(rt->screenRect(), direction, e.position);
  // Grabbing the handle keeps it under the finger; a press beside it jumps it there.
  if (std::abs(t - centre) <= handle * 0.5f) {
    // With size 0.2 and value 0.5, a press at 0.55 stores 0.05 and leaves the value alone; a drag
    // to 0.63 then gives (0.63 - 0.05 - 0.1) / 0.8 = 0.6.
    grabOffset_ = t - centre;
  } else {
    // Cleared before valueFromPointer(), which subtracts it; an offset left from an earlier grab
    // would shift the jump.
    grabOffset_ = 0;
    setValue(valueFromPointer(e.position));
  }
}

void Scrollbar::onDrag(const PointerEventData& e) { setValue(valueFromPointer(e.position)); }

void Scrollbar::placeHandle() {
  RectTransform* h = handleRect.get();
  if (!h) return;
  const float handle = std::clamp(size, 0.0f, 1.0f);
  float lo = value() * (1 - handle), hi = lo + handle;
  // Reversed directions mirror the span: size 0.2 and value 0.75 give 0.6 to 0.8, which becomes
  // 0.2 to 0.4.
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) {
    const float l = 1 - hi;
    hi = 1 - lo;
    lo = l;
  }
  const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  if (horizontal) {
    h->anchorMin = {lo, 0};
    h->anchorMax = {hi, 1};
  } else {
    h->anchorMin = {0, lo};
    h->anchorMax = {1, hi};
  }
}

// Adds a new entry even when the kind is already present; fire() runs matching entries in the
// order they were added.
void EventTrigger::addEntry(Kind kind, Listener fn) {
  Entry e;
  e.kind = kind;
  e.listeners.push_back(std::move(fn));
  triggers.push_back(std::move(e));
}

bool EventTrigger::hasEntry(Kind kind) const {
  return std::any_of(triggers.begin(), triggers.end(), [&](const Entry& e) { return e.kind == kind; });
}

void EventTrigger::fire(Kind kind, const PointerEventData& e) {
  // Index loops with copies: a listener may append entries (another vehicle wiring the
  // same button); those fire from the next event on.
  const size_t n = triggers.size();
  // The second bound is read anew each pass, in case a handler has shortened the list.
  for (size_t i = 0; i < n && i < triggers.size(); ++i) {
    if (triggers[i].kind != kind) continue;
    const std::vector<Binding> callbacks = triggers[i].callbacks;
    const std::vector<Listener> listeners = triggers[i].listeners;
    // Bindings run before the entry's listeners and do not receive the pointer event.
    for (const Binding& b : callbacks) b.invoke(*this);
    for (const Listener& fn : listeners) world().guarded(*this, [&] { fn(e); });
  }
}

}  // namespace farm::ui
