// The touch steering wheel, drawn in the GUI pass and turned by the angle a finger (or on
// the desktop the mouse and the "Horizontal" axis) sweeps around its centre; released, it
// springs back to the centre by a fixed step a frame. `Rotation` steers the vehicle whose
// standard input is `CCV` (steer input = total / 270 every frame); `RotationCarController`
// is a second, larger wheel that steers nothing.
//
// Coordinates: touch and mouse in screen pixels (origin bottom left, y up); the wheel's
// rects in GUI pixels (origin top left, y down), laid out for 800 x 480 through Util.
// Angles in degrees; `total` positive clockwise on screen, kept within +-270.
// Must not touch: the controller's other inputs (the pedals own them, drive.h).
#pragma once

#include <memory>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class VehicleStandardInput;
namespace ui {
class Texture;
}
}  // namespace farm

namespace farm::game {

class SteeringWheel : public Behaviour {
 public:
  static constexpr float kMaxTurn = 270;
  static constexpr float kSpringStep = 14;  // 800-pixel units per frame
  static constexpr float kAxisStep = 8;     // degrees per frame at full axis

  std::shared_ptr<ui::Texture> texture_steering;  // replaced at start by "steering"
  float stx = 0, sty = 0;
  Rect steeringRect{0, 0, 0, 0};
  Rect steeringRect2{0, 0, 0, 0};  // the touch area
  Vec2 p1{0.0f};
  float angle1 = 0, angle2 = 0;
  float total = 0;
  bool isMouseUp = false;
  bool isPaused = false;
  int Platform = 0;
  int steeringTouchPoint = 0;
  // Kept for the scenes; the wheel does not use them.
  bool flag = false;
  Vec2 p2{0.0f};
  bool isClockwise = false;
  float prevtotal = 0;

  void Pause(bool val) { isPaused = val; }
  bool isInBounds(Vec2 position) const;
  static float GetAngleOfLineBetweenTwoPoints(Vec2 p1, Vec2 p2);
  void OnDown(Vec2 touch);
  void OnDrag(Vec2 touch);
  void OnUp();

  void start() override;
  void gui() override;

 protected:
  // The layout differences between the two wheels, in 800 x 480 units and screen pixels.
  struct Layout {
    float x, y;    // left and top edge, before scaling
    float shrink;  // screen pixels off each side of the scaled picture
  };
  explicit SteeringWheel(Layout layout) : layout_(layout) {}
  // Input (touch or desktop) and the return to centre: the frame's work before steering.
  void steerStep();
  virtual bool drawAllowed() const { return true; }

 private:
  Vec2 centre() const;
  // Places the wheel and its touch area for the screen as it is now; start() and, on the
  // desktop, any later change of the window's size (fullscreen, a resize) call it.
  void layOut();
  void desktopInput();
  void touchInput();
  void springBack();
  Layout layout_;
  int laidOutWidth_ = 0, laidOutHeight_ = 0;
  bool axisTurning_ = false;
};

class Rotation final : public SteeringWheel {
 public:
  Ref<VehicleStandardInput> CCV;
  Ref<GameObject> hcamera;  // kept for the scenes
  Rotation() : SteeringWheel({52, 300, 111}) {}
  void update() override;

 protected:
  bool drawAllowed() const override;
};

class RotationCarController final : public SteeringWheel {
 public:
  RotationCarController() : SteeringWheel({62, 240, 55}) {}
  void update() override;
};

void registerRotationTypes(Registry& r);

}  // namespace farm::game
