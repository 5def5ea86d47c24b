/*
 * Runs an on-screen steering wheel: pointer, touch or key input changes the angle `total`,
 * releasing it lets the wheel spring back to zero, and `gui` draws the texture turned by that
 * angle. `steerStep` reads the input first and then applies the spring, with `isMouseUp` telling
 * the spring when it may act. `Rotation` passes the angle on to a vehicle as steer input, while
 * `RotationCarController` only moves the wheel. Layout rectangles measure y downwards and input
 * positions upwards, so the code converts between them.
 */
#include "vehicle/rotation.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/gui.h"
#include "engine/ui/texture.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "level/utilities.h"

namespace farm::game {

namespace {
constexpr int kEditorPlatformA = 0;
constexpr int kEditorPlatformB = 7;
constexpr float kRadToDeg = 57.295776f;
}  // namespace

void SteeringWheel::start() {
  World& w = world();
  texture_steering = w.resources().load<ui::Texture>("steering");
  if (!texture_steering) throw SceneFault("steering");
  // The layout reads the texture's size, so it must follow the load and its check.
  layOut();
  Platform = w.application().platformCode();
}

void SteeringWheel::layOut() {
  World& w = world();
  // `gui` compares this size with the current one to notice a resized window.
  laidOutWidth_ = w.screen().width;
  laidOutHeight_ = w.screen().height;
  sty = Util::getY(w, layout_.y);
  stx = Util::getX(w, layout_.x);
  const int tw = texture_steering->width, th = texture_steering->height;
  steeringRect = {stx, sty, Util::getX(w, static_cast<float>(tw)) - layout_.shrink,
                  Util::getX(w, static_cast<float>(th)) - layout_.shrink};
  // The touch area is larger than the drawn wheel: it begins at the left screen edge and 30 above
  // the wheel.
  steeringRect2 = {0, sty - 30, Util::getX(w, static_cast<float>(tw + 60)), Util::getY(w, static_cast<float>(th + 140))};
}

bool SteeringWheel::isInBounds(Vec2 position) const {
  // Flips y into the rectangle's direction: on a screen 1080 high, a touch at y 200 is tested at
  // 880.
  const Vec2 p(position.x, static_cast<float>(world().screen().height) - position.y);
  return steeringRect2.contains(p);
}

float SteeringWheel::GetAngleOfLineBetweenTwoPoints(Vec2 a, Vec2 b) { return std::atan2(b.y - a.y, b.x - a.x) * kRadToDeg; }

Vec2 SteeringWheel::centre() const {
  const float h = static_cast<float>(world().screen().height);
  // The wheel's middle in input coordinates: with height 1080, `sty` 700 and a wheel 300 high, y
  // is 1080 - 700 - 150 = 230.
  return {stx + steeringRect.width * 0.5f, h - sty - steeringRect.height * 0.5f};
}

void SteeringWheel::OnDown(Vec2 touch) {
  isMouseUp = false;
  p1 = touch;
  // Taking the starting angle here makes the first drag count from the point of the grab, so the
  // wheel does not jump.
  angle1 = GetAngleOfLineBetweenTwoPoints(centre(), p1);
}

void SteeringWheel::OnDrag(Vec2 touch) {
  // The reading is of the point stored by the previous event: a move counts one event late.
  angle2 = GetAngleOfLineBetweenTwoPoints(centre(), p1);
  if (total > kMaxTurn) total = kMaxTurn;
  if (total < -kMaxTurn) total = -kMaxTurn;
  // Whole degrees are compared, and only when both readings have the same sign. Going from 40 to
  // 35 adds 5, and from -10 to -15 also adds 5, so clockwise is positive on both halves. A step
  // from 179 to -179 adds nothing, which avoids a jump of 358 at the wrap.
  const int c = static_cast<int>(angle2), d = static_cast<int>(angle1);
  if (c != d) {
    if (c < 0 && d < 0) total += static_cast<float>(std::abs(c) - std::abs(d));
    else if (c >= 1 && d >= 1) total += static_cast<float>(std::abs(d) - std::abs(c));
  }
  angle1 = angle2;
  p1 = touch;
}

void SteeringWheel::OnUp() {
  isMouseUp = true;
  angle1 = angle2;
}

void SteeringWheel::steerStep() {
  if (Platform == kEditorPlatformA || Platform == kEditorPlatformB) desktopInput();
  else touchInput();
  // The spring follows the input, so a release read in this step already starts the return.
  springBack();
}

void SteeringWheel::desktopInput() {
  Input* in = world().get<Input>();
  if (!in) return;
  const float h = in->axis("Horizontal");
  if (h != 0) {
    isMouseUp = false;
    total += h * kAxisStep;
    // Remembering that keys were turning the wheel makes their release call `OnUp` once, not in
    // every frame without a key, which would fight a mouse drag.
    axisTurning_ = true;
  } else if (axisTurning_) {
    // Keys let go: spring back as after a touch, or the wheel would stay turned.
    axisTurning_ = false;
    OnUp();
  }
  // When press and hold are both reported in one frame, `OnDrag` reads the point `OnDown` has just
  // stored, so the angle stays unchanged.
  if (in->mouseButtonDown(Input::kMouseLeft)) OnDown(in->mousePosition());
  if (in->mouseButton(Input::kMouseLeft)) OnDrag(in->mousePosition());
  else if (in->mouseButtonUp(Input::kMouseLeft)) OnUp();
}

void SteeringWheel::touchInput() {
  Input* in = world().get<Input>();
  if (!in) return;
  if (in->touchCount() == 0) OnUp();
  for (int i = 0; i < in->touchCount(); ++i) {
    const Touch& t = in->touch(i);
    if (t.phase == TouchPhase::Began && isInBounds(t.position)) {
      OnDown(t.position);
      steeringTouchPoint = i;
    }
    if (t.phase == TouchPhase::Moved && isInBounds(t.position)) {
      OnDrag(t.position);
      continue;
    }
    // A touch ending at another index, such as a finger on a pedal, leaves the wheel held.
    if ((t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) && i == steeringTouchPoint) OnUp();
  }
}

void SteeringWheel::springBack() {
  if (!isMouseUp) return;
  const float step = Util::getX(world(), kSpringStep);
  if (total > 0) {
    total -= step;
    // Passing zero means the wheel has arrived: with `total` 3 and a step of 5 it would land on
    // -2, so it is set to 0 and the spring stops instead of swinging to and fro.
    if (total < 0) {
      total = 0;
      isMouseUp = false;
    }
  }
  if (total < 0) {
    total += step;
    if (total > 0) {
      total = 0;
      isMouseUp = false;
    }
  }
}

void SteeringWheel::gui() {
  // A phone's screen keeps its size; a desktop window can change it mid-level.
  if (texture_steering && (world().screen().width != laidOutWidth_ || world().screen().height != laidOutHeight_)) layOut();
  if (total > kMaxTurn) total = kMaxTurn;
  if (total < -kMaxTurn) total = -kMaxTurn;
  Gui& g = Gui::of(world());
  g.color = Color{1, 1, 1, 1};
  g.depth = 2;
  g.matrix = Mat4(1.0f);  // the state carries over from other callbacks
  // The pivot is in drawing coordinates, so it needs no y flip, unlike `centre`.
  g.rotateAroundPivot(total, {stx + steeringRect.width * 0.5f, sty + steeringRect.height * 0.5f});
  if (!drawAllowed()) return;
  g.drawTexture(steeringRect, texture_steering);
}

void Rotation::update() {
  if (!isPaused) steerStep();
  // Written even while paused, so the vehicle keeps the last wheel angle. Dividing by `kMaxTurn`
  // scales it: half the full turn gives 0.5, and left turns are negative.
  CCV->vehicle->steerInput = total / kMaxTurn;
}

bool Rotation::drawAllowed() const {
  return !GameController::IsGameOver && !GameController::IsGamePaused && GameController::showSteering;
}

void RotationCarController::update() {
  if (!isPaused) steerStep();
}

void registerRotationTypes(Registry& r) {
  r.add<SteeringWheel, Behaviour>("SteeringWheel")
      .field("texture_steering", &SteeringWheel::texture_steering)
      .field("stx", &SteeringWheel::stx)
      .field("sty", &SteeringWheel::sty)
      .field("steeringRect", &SteeringWheel::steeringRect)
      .field("steeringRect2", &SteeringWheel::steeringRect2)
      .field("p1", &SteeringWheel::p1)
      .field("angle1", &SteeringWheel::angle1)
      .field("angle2", &SteeringWheel::angle2)
      .field("total", &SteeringWheel::total)
      .field("isMouseUp", &SteeringWheel::isMouseUp)
      .field("isPaused", &SteeringWheel::isPaused)
      .field("Platform", &SteeringWheel::Platform)
      .field("steeringTouchPoint", &SteeringWheel::steeringTouchPoint)
      .field("flag", &SteeringWheel::flag)
      .field("p2", &SteeringWheel::p2)
      .field("isClockwise", &SteeringWheel::isClockwise)
      .field("prevtotal", &SteeringWheel::prevtotal)
      .method("Pause", &SteeringWheel::Pause);
  // `CCV` is required because `update` uses it without a check.
  r.add<Rotation, SteeringWheel>("Rotation").field("CCV", &Rotation::CCV).required().field("hcamera", &Rotation::hcamera);
  r.add<RotationCarController, SteeringWheel>("RotationCarController");
}

}  // namespace farm::game
