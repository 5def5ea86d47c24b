// The scripted player's hand: everything a driver does goes through the on-screen controls
// as fingers would, by pointer events (ui::press / release / tap) and injected touches. It
// holds at most one pedal at a time (the pedals' release resets the throttle and brake
// together), the handbrake apart, and keeps one finger on the steering wheel from the
// first turn on, moving it around the wheel's centre until the wheel shows the wanted turn.
//
// Fingers press on every platform. The wheel takes a finger on the phone's path; on the
// desktop's the wheel reads the mouse and the steering keys, so the hand steers with the
// "Horizontal" axis there. A finger the game let go of (a full-screen ad cancels what is
// held) is noticed and put down again at the next act. Positions are screen pixels,
// origin bottom left, y up.
// Must not touch: any component's state; it reads the wheel's shown turn and nothing else.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace farm::game {
class SteeringWheel;
}

namespace farm::drivers {

class Hand {
 public:
  enum class Pedal { None, Race, Reverse };
  // The panel's object path ("Canvas/Controls").
  explicit Hand(std::string panel = "Canvas/Controls") : panel_(std::move(panel)) {}

  // Each acts at most once per call and returns false with `error` set when the control
  // is not in the scene.
  bool pedal(World& w, Pedal p);
  bool handbrake(World& w, bool pulled);
  bool tap(World& w, const std::string& path);
  // Turns the wheel towards `turn` degrees (positive clockwise, within +-270), at most
  // kMaxSweep degrees a frame; puts the finger down first if it is not on the wheel.
  void steer(World& w, game::SteeringWheel& wheel, float turn);
  // Lifts every finger (pedals, handbrake, wheel).
  void letGo(World& w);
  // Lifts the finger off the wheel only; the next steer puts it down again.
  void regrip(World& w);
  bool onWheel() const { return onWheel_; }

  Pedal heldPedal() const { return pedal_; }
  const std::string& error() const { return error_; }

  static constexpr float kMaxSweep = 20;     // degrees a frame
  static constexpr float kWheelRadius = 0.35f;  // of the wheel's drawn size
  static constexpr int kWheelFinger = 9;     // clear of the ids press() hands out

 private:
  std::string panel_;
  Pedal pedal_ = Pedal::None;
  bool handbrake_ = false;
  bool onWheel_ = false;
  float fingerAngle_ = 90;  // degrees around the wheel's centre, screen convention
  float pendingSweep_ = 0;
  Vec2 lastPoint_{0.0f};
  std::string error_;
  bool axisSteering_ = false;
  // Forgets the fingers the game no longer has down.
  void recover(World& w);
  Vec2 wheelPoint(const game::SteeringWheel& wheel, World& w) const;
};

}  // namespace farm::drivers
