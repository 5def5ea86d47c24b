#include "drivers/hand.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/script_player.h"
#include "vehicle/rotation.h"

namespace farm::drivers {

namespace {
constexpr float kDegToRad = 0.017453292f;

float wrap(float deg) {
  while (deg > 180) deg -= 360;
  while (deg <= -180) deg += 360;
  return deg;
}
}  // namespace

void Hand::recover(World& w) {
  Input* in = w.get<Input>();
  auto* events = w.get<ui::EventSystem>();
  if (!in || !events) return;
  const auto lost = [&](const std::string& path) {
    const std::optional<int> id = events->driverPointerFor(path);
    if (id && in->findTouch(*id)) return false;
    events->forgetDriverPress(path);
    return true;
  };
  if (pedal_ != Pedal::None && lost(panel_ + (pedal_ == Pedal::Race ? "/Race" : "/Reverse"))) pedal_ = Pedal::None;
  if (handbrake_ && lost(panel_ + "/HandBrake")) handbrake_ = false;
  if (onWheel_ && !in->findTouch(kWheelFinger)) onWheel_ = false;
}

bool Hand::pedal(World& w, Pedal p) {
  recover(w);
  if (p == pedal_) return true;
  const auto path = [&](Pedal q) { return panel_ + (q == Pedal::Race ? "/Race" : "/Reverse"); };
  // One pedal at a time, and never a release and a press in one frame: the release of
  // either resets both inputs.
  if (pedal_ != Pedal::None) {
    const bool ok = ui::release(w, path(pedal_), &error_);
    pedal_ = Pedal::None;
    return ok;
  }
  if (!ui::press(w, path(p), &error_)) return false;
  pedal_ = p;
  return true;
}

bool Hand::handbrake(World& w, bool pulled) {
  recover(w);
  if (pulled == handbrake_) return true;
  handbrake_ = pulled;
  const std::string path = panel_ + "/HandBrake";
  return pulled ? ui::press(w, path, &error_) : ui::release(w, path, &error_);
}

bool Hand::tap(World& w, const std::string& path) { return ui::tap(w, path, &error_); }

Vec2 Hand::wheelPoint(const game::SteeringWheel& wheel, World& w) const {
  const float h = static_cast<float>(w.screen().height);
  const Vec2 centre{wheel.stx + wheel.steeringRect.width * 0.5f, h - wheel.sty - wheel.steeringRect.height * 0.5f};
  const float r = wheel.steeringRect.width * kWheelRadius;
  return centre + r * Vec2(std::cos(fingerAngle_ * kDegToRad), std::sin(fingerAngle_ * kDegToRad));
}

void Hand::steer(World& w, game::SteeringWheel& wheel, float turn) {
  turn = std::clamp(turn, -game::SteeringWheel::kMaxTurn, game::SteeringWheel::kMaxTurn);
  if (wheel.Platform == static_cast<int>(PlatformCode::DesktopEditor)) {
    // The desktop's wheel turns kAxisStep degrees a frame at full axis.
    axisSteering_ = true;
    ui::axis(w, "Horizontal", std::clamp((turn - wheel.total) / game::SteeringWheel::kAxisStep, -1.0f, 1.0f));
    return;
  }
  recover(w);
  if (!onWheel_) {
    fingerAngle_ = 90;
    lastPoint_ = wheelPoint(wheel, w);
    ui::touch(w, kWheelFinger, TouchPhase::Began, lastPoint_);
    onWheel_ = true;
    pendingSweep_ = 0;
    return;
  }
  // The wheel counts a move one event late, so the last sweep is still to come; a move is
  // sent every frame (a still one too) so that it does come.
  const float error = turn - wheel.total - pendingSweep_;
  const float sweep = std::abs(error) < 1 ? 0 : std::clamp(error, -kMaxSweep, kMaxSweep);
  fingerAngle_ = wrap(fingerAngle_ - sweep);  // clockwise on screen: the angle falls
  lastPoint_ = wheelPoint(wheel, w);
  ui::touch(w, kWheelFinger, TouchPhase::Moved, lastPoint_);
  pendingSweep_ = sweep;
}

void Hand::letGo(World& w) {
  if (axisSteering_) ui::axis(w, "Horizontal", 0);
  if (pedal_ != Pedal::None) pedal(w, Pedal::None);
  handbrake(w, false);
  if (onWheel_) {
    ui::touch(w, kWheelFinger, TouchPhase::Ended, lastPoint_);
    onWheel_ = false;
  }
}

void Hand::regrip(World& w) {
  if (!onWheel_) return;
  ui::touch(w, kWheelFinger, TouchPhase::Ended, lastPoint_);
  onWheel_ = false;
}

}  // namespace farm::drivers
