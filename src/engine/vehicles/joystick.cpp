/*
 * Turns a finger's place on an element into a stick value and offers it to Input as an axis
 * source. The first pointer to press owns the stick until it lifts; follow() sets value_ and the
 * knob from it, and axisValue() answers from value_. With no pointer held, update() goes the other
 * way and places the knob from Input's axes.
 */
#include "engine/vehicles/joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace farm {

// Input holds a plain pointer to this object, so it must be taken back before the object goes.
Joystick::~Joystick() {
  if (input_) input_->removeAxisSource(this);
}

void Joystick::onLiveChanged(bool live) {
  Behaviour::onLiveChanged(live);
  Input* in = live ? world().get<Input>() : nullptr;
  if (in == input_) return;
  if (input_) input_->removeAxisSource(this);
  input_ = in;
  if (input_) input_->addAxisSource(this);
  if (!live) release();
}

float Joystick::axisValue(std::string_view axis, const Input&) const {
  Vec2 v = value_;
  // The dead zone tests the stick's length, not each axis: at 0.2, (0.15, 0.15) is 0.21 long and
  // passes unchanged.
  if (glm::length(v) < deadZone) v = Vec2(0.0f);
  if (axis == horizontalAxis) return v.x;
  if (axis == verticalAxis) return v.y;
  return 0;
}

void Joystick::follow(Vec2 screen) {
  auto* rt = gameObject().getComponent<ui::RectTransform>();
  if (!rt) return;
  const Rect r = rt->screenRect();
  // Halves of at least one pixel keep an empty rect from dividing by zero.
  const Vec2 half(std::max(1.0f, r.width * 0.5f), std::max(1.0f, r.height * 0.5f));
  Vec2 v = (screen - r.center()) / half;
  const float len = glm::length(v);
  if (len > 1) v /= len;
  value_ = v;
  placeKnob(v);
}

void Joystick::placeKnob(Vec2 v) {
  auto* rt = gameObject().getComponent<ui::RectTransform>();
  ui::RectTransform* k = knob.get();
  if (!rt || !k) return;
  // Two keys held can give (1, 1), which is drawn at (0.71, 0.71), on the rim.
  if (const float len = glm::length(v); len > 1) v /= len;
  const Rect c = rt->canvasRect();
  k->anchoredPosition = v * Vec2(c.width * 0.5f, c.height * 0.5f);
}

void Joystick::update() {
  if (pointer_ || !input_) return;
  placeKnob({input_->axis(horizontalAxis), input_->axis(verticalAxis)});
}

void Joystick::release() {
  pointer_.reset();
  value_ = Vec2(0.0f);
  if (ui::RectTransform* k = knob.get()) k->anchoredPosition = Vec2(0.0f);
}

void Joystick::onPointerDown(const ui::PointerEventData& e) {
  if (pointer_) return;  // one finger steers it
  pointer_ = e.pointerId;
  follow(e.position);
}

void Joystick::onDrag(const ui::PointerEventData& e) {
  if (pointer_ == e.pointerId) follow(e.position);
}

void Joystick::onPointerUp(const ui::PointerEventData& e) {
  if (pointer_ == e.pointerId) release();
}

void registerJoystickType(Registry& r) {
  r.add<Joystick, Behaviour>("Joystick")
      .field("knob", &Joystick::knob)
      .field("horizontalAxis", &Joystick::horizontalAxis)
      .field("verticalAxis", &Joystick::verticalAxis)
      .field("deadZone", &Joystick::deadZone);
}

}  // namespace farm
