// The on-screen joystick: a UI element (with an Image so it takes pointers) whose knob
// follows a press dragged inside its area and springs back to the centre on release. While
// live it feeds the virtual axes (default "Horizontal" and "Vertical") of the World's Input,
// each in [-1, 1]: the knob's offset over the element's half size, clamped to the unit disc.
// With no finger on it the knob shows the axes as the other sources drive them (keys, a
// gamepad, a script), so it moves whatever moves the animal.
// Owns: its knob's anchored position. Must not touch: other elements, the Input's own keys.
#pragma once

#include <string>

#include "engine/core/handle.h"
#include "engine/input/input.h"
#include "engine/ui/layout.h"
#include "engine/ui/pointer.h"

namespace farm {

class Registry;

class Joystick final : public Behaviour, public ui::PointerHandler, public AxisSource {
 public:
  ~Joystick() override;

  Ref<ui::RectTransform> knob;  // moved with the drag; may be empty
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  float deadZone = 0;  // values of smaller magnitude read 0

  Vec2 value() const { return value_; }
  bool held() const { return pointer_.has_value(); }

  float axisValue(std::string_view axis, const Input& input) const override;
  void update() override;
  void onPointerDown(const ui::PointerEventData& e) override;
  void onDrag(const ui::PointerEventData& e) override;
  void onPointerUp(const ui::PointerEventData& e) override;

 protected:
  void onLiveChanged(bool live) override;

 private:
  void follow(Vec2 screen);
  void placeKnob(Vec2 v);
  void release();
  Vec2 value_{0.0f};
  std::optional<int> pointer_;
  Input* input_ = nullptr;  // where it is registered, while live
};

void registerJoystickType(Registry& r);

}  // namespace farm
