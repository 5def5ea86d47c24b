// What pointer events carry, and the interface of components that take them.
//
// Any component on a UI object may implement PointerHandler (Button, Scrollbar and
// EventTrigger do; a game behaviour answering drags does too). The event system sends each
// event to every live PointerHandler on the object that took the press, in component order.
// PointerEventData is transient: read it inside the call, do not keep it.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace farm::ui {

struct PointerEventData {
  static constexpr int kMouseId = -1;
  int pointerId = kMouseId;  // finger id on the touch path, kMouseId for the mouse
  Vec2 position{0.0f};       // screen pixels, origin bottom left
  Vec2 pressPosition{0.0f};
  Vec2 delta{0.0f};               // movement since the last event of this pointer
  GameObject* pressed = nullptr;  // the object that took the press
  GameObject* hit = nullptr;      // the topmost element under the pointer now (may be nullptr)
  bool dragging = false;
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerDown(const PointerEventData&) {}
  virtual void onPointerUp(const PointerEventData&) {}
  virtual void onPointerClick(const PointerEventData&) {}
  virtual void onBeginDrag(const PointerEventData&) {}
  virtual void onDrag(const PointerEventData&) {}
  virtual void onEndDrag(const PointerEventData&) {}
};

}  // namespace farm::ui
