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
  if (!held_.empty() && lost(held_)) held_.clear();
  if (onWheel_ && !in->findTouch(kWheelFinger)) onWheel_ = false;
}

void Hand::useReflexes(Reflexes& r) {
  reflexes_ = &r;
  r.onFrame([this](World& w) { settle(w); });
}

void Hand::settle(World& w) {
  if (auto p = latePedal_.take(w)) footPedal_ = *p;
  if (auto b = lateBrake_.take(w)) footBrake_ = *b;
  if (auto h = lateHold_.take(w)) footHold_ = *h;
  // Held every frame: a change of pedal takes two (a release, then the press). Pulling the
  // handbrake drops the pedals, so the foot stays off them while it is pulled.
  handbrakeNow(w, footBrake_);
  pedalNow(w, footBrake_ ? Pedal::None : footPedal_);
  holdNow(w, footHold_);
  if (auto t = lateTurn_.take(w))
    if (game::SteeringWheel* wheel = t->wheel.get()) steerNow(w, *wheel, t->turn);
}

bool Hand::pedal(World& w, Pedal p) {
  if (!reflexes_) return pedalNow(w, p);
  latePedal_.decide(w, *reflexes_, p, true);
  return error_.empty();
}

bool Hand::handbrake(World& w, bool pulled) {
  if (!reflexes_) return handbrakeNow(w, pulled);
  lateBrake_.decide(w, *reflexes_, pulled, true);
  return error_.empty();
}

bool Hand::hold(World& w, const std::string& path) {
  if (!reflexes_) return holdNow(w, path);
  lateHold_.decide(w, *reflexes_, path, true);
  return error_.empty();
}

void Hand::steer(World& w, game::SteeringWheel& wheel, float turn) {
  if (!reflexes_) return steerNow(w, wheel, turn);
  // A hand's error stays a while before the eye sees it and the hand moves again.
  if (Reflexes::now(w) >= gainUntil_) {
    steerGain_ = reflexes_->gain();
    gainUntil_ = Reflexes::now(w) + 0.5;
  }
  lateTurn_.decide(w, *reflexes_, Turn{Ref<game::SteeringWheel>(&wheel), turn * steerGain_});
}

bool Hand::holdNow(World& w, const std::string& path) {
  recover(w);
  if (path == held_) return true;
  if (!held_.empty()) {
    const bool ok = ui::release(w, held_, &error_);
    held_.clear();
    if (!ok) return false;
  }
  if (path.empty()) return true;
  if (!ui::press(w, path, &error_)) return false;
  held_ = path;
  return true;
}

bool Hand::pedalNow(World& w, Pedal p) {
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

bool Hand::handbrakeNow(World& w, bool pulled) {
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

void Hand::steerNow(World& w, game::SteeringWheel& wheel, float turn) {
  turn = std::clamp(turn, -game::SteeringWheel::kMaxTurn, game::SteeringWheel::kMaxTurn);
  if (wheel.Platform == static_cast<int>(PlatformCode::DesktopEditor)) {
    // The desktop's wheel turns kAxisStep degrees a frame at full axis.
    axisSteering_ = true;
    ui::axis(w, "Horizontal", std::clamp((turn - wheel.total) / game::SteeringWheel::kAxisStep, -1.0f, 1.0f));
    return;
  }
  recover(w);
  // The phone's wheel takes the end of another finger's touch (a pedal let go) for its own
  // and springs back from then on: a fresh grip undoes that.
  if (onWheel_ && wheel.isMouseUp) regrip(w);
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
  // A new player's finger goes round the wheel no faster than the desktop's keys turn it.
  const float most = reflexes_ ? game::SteeringWheel::kAxisStep : kMaxSweep;
  const float sweep = std::abs(error) < 1 ? 0 : std::clamp(error, -most, most);
  fingerAngle_ = wrap(fingerAngle_ - sweep);  // clockwise on screen: the angle falls
  lastPoint_ = wheelPoint(wheel, w);
  ui::touch(w, kWheelFinger, TouchPhase::Moved, lastPoint_);
  pendingSweep_ = sweep;
}

void Hand::letGo(World& w) {
  // Letting go is no decision to be late with: the game ended or paused under the fingers.
  latePedal_.clear();
  lateBrake_.clear();
  lateHold_.clear();
  lateTurn_.clear();
  footPedal_ = Pedal::None;
  footBrake_ = false;
  footHold_.clear();
  if (axisSteering_) ui::axis(w, "Horizontal", 0);
  if (pedal_ != Pedal::None) pedalNow(w, Pedal::None);
  handbrakeNow(w, false);
  if (!held_.empty()) holdNow(w, "");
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
