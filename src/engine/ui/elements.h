// UI elements: images, texts, buttons, scroll bars and event triggers. Plain components,
// registered with reflection (registerUiTypes) so scenes fill them; they run headless.
//
// Pointer rules (the event system, event_system.h, applies them): only Image and Text take
// hits, and only while enabled on an active object with raycastTarget set; an element
// under a Selectable (Button, Scrollbar) that is not interactable takes no pointer.
//
// Bindings name a target object, a component class and a method, optionally with an int
// argument, and call it through World::callMethod; a missing target or component is a
// scene fault logged against the owning element, and the other bindings still run.
//
// Colours are linear RGBA 0..1. Must not touch: drawing (the presentation layer reads
// these fields), input devices.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/pointer.h"
#include "engine/ui/sprite.h"

namespace farm {
class Registry;
template <class S>
class RecordBuilder;
}  // namespace farm

namespace farm::ui {

void registerUiTypes(Registry& r);

// A scene-bound call: target object, component class on it, method, optional int argument.
struct Binding {
  Ref<GameObject> target;
  std::string component;  // registered class name; empty: the first component with `method`
  std::string method;
  bool hasArgument = false;
  int argument = 0;

  // Runs the call on behalf of `owner` (whose object a fault names).
  void invoke(Component& owner) const;
  static void reflect(RecordBuilder<Binding>& r);
};

// Base of elements that take pointers while interactable.
class Selectable : public Component {
 public:
  bool interactable = true;
  // Interactable, live, and no Selectable above it switched off.
  bool acceptsPointer() const;
};

class Image final : public Component {
 public:
  enum class Type : int { Simple = 0, Filled = 1 };
  enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial360 = 2 };

  std::shared_ptr<Sprite> sprite;
  Color color;
  bool raycastTarget = true;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;

  // Always within [0, 1] (a scene value outside is clamped when read).
  float fillAmount() const;
  void setFillAmount(float amount);

 private:
  friend void registerUiTypes(Registry& r);
  float fillAmount_ = 1.0f;
};

class Text final : public Component {
 public:
  enum class Alignment : int {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
  };
  std::string text;
  int fontSize = 14;  // canvas units
  Alignment alignment = Alignment::UpperLeft;
  Color color{0.2f, 0.2f, 0.2f, 1.0f};
  bool outline = false;
  Color outlineColor{0, 0, 0, 0.5f};
  Vec2 outlineDistance{1.0f, -1.0f};
  bool raycastTarget = true;
};

class Button final : public Selectable, public PointerHandler {
 public:
  // The look: the colour the target graphic is tinted with in each state.
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Ref<Image> targetGraphic;  // empty: the Image on the button's own object
  std::vector<Binding> onClick;

  // Runs after the scene's bindings, in the order added; kept for the button's life.
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  bool pressed() const { return pressed_; }
  Color currentColor() const;
  // Runs the click's bindings and listeners (what a click does; drivers may call it).
  void click();

  void onPointerDown(const PointerEventData&) override;
  void onPointerUp(const PointerEventData&) override;
  void onPointerClick(const PointerEventData&) override;

 private:
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
};

class RectTransform;

class Scrollbar final : public Selectable, public PointerHandler {
 public:
  enum class Direction : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Direction direction = Direction::LeftToRight;
  float size = 0.2f;              // the handle's share of the bar, 0..1
  Ref<RectTransform> handleRect;  // optional: its anchors follow the value

  float value() const;  // 0..1
  // Clamped to [0, 1]; calls the value listeners when it changes.
  void setValue(float v);
  void addValueListener(std::function<void(float)> fn) { valueListeners_.push_back(std::move(fn)); }
  // Where the handle's centre is on screen at `value` (pixels, origin bottom left); the
  // bar's centre when it has no RectTransform.
  Vec2 screenPoint(float value) const;

  void onPointerDown(const PointerEventData&) override;
  void onDrag(const PointerEventData&) override;

 protected:
  void onLiveChanged(bool live) override {
    if (live) placeHandle();
  }

 private:
  friend void registerUiTypes(Registry& r);
  float valueFromPointer(Vec2 screenPos) const;
  void placeHandle();
  float value_ = 0.0f;
  float grabOffset_ = 0.0f;  // pointer minus handle centre along the bar, 0..1 of the travel
  std::vector<std::function<void(float)>> valueListeners_;
};

class EventTrigger final : public Component, public PointerHandler {
 public:
  enum class Kind : int { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };
  using Listener = std::function<void(const PointerEventData&)>;

  struct Entry {
    Kind kind = Kind::PointerDown;
    std::vector<Binding> callbacks;   // from the scene
    std::vector<Listener> listeners;  // added by code, after the callbacks
    static void reflect(RecordBuilder<Entry>& r);
  };

  // Entries fire in list order: the scene's first, then those appended at run time. The
  // engine never removes one.
  std::vector<Entry> triggers;
  // Appends an entry of `kind` with one listener.
  void addEntry(Kind kind, Listener fn);

  void onPointerDown(const PointerEventData& e) override { fire(Kind::PointerDown, e); }
  void onPointerUp(const PointerEventData& e) override { fire(Kind::PointerUp, e); }
  void onPointerClick(const PointerEventData& e) override { fire(Kind::PointerClick, e); }
  void onBeginDrag(const PointerEventData& e) override { fire(Kind::BeginDrag, e); }
  void onDrag(const PointerEventData& e) override { fire(Kind::Drag, e); }
  void onEndDrag(const PointerEventData& e) override { fire(Kind::EndDrag, e); }
  bool hasEntry(Kind kind) const;

 private:
  void fire(Kind kind, const PointerEventData& e);
};

}  // namespace farm::ui
