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
//
// Given Reflexes (reflexes.h), it acts late and inexactly, as a new player does: the wheel's
// turn carries a gain redrawn every look, the pedals, the handbrake and held buttons last
// their decided time times a gain. heldPedal() then tells what the foot is really doing.
// Must not touch: any component's state; it reads the wheel's shown turn and nothing else.
#pragma once

#include <string>

#include "drivers/reflexes.h"
#include "engine/core/handle.h"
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
  // Holds the button at `path` down (one at a time; empty lets go of it), as the pedals are.
  bool hold(World& w, const std::string& path);
  // Turns the wheel towards `turn` degrees (positive clockwise, within +-270), at most
  // kMaxSweep degrees a frame; puts the finger down first if it is not on the wheel.
  void steer(World& w, game::SteeringWheel& wheel, float turn);
  // Lifts every finger (pedals, handbrake, wheel).
  void letGo(World& w);
  // Lifts the finger off the wheel only; the next steer puts it down again.
  void regrip(World& w);
  bool onWheel() const { return onWheel_; }
  // From now on every act goes through `r`: late, and off by its noise.
  void useReflexes(Reflexes& r);

  Pedal heldPedal() const { return pedal_; }
  const std::string& error() const { return error_; }

  static constexpr float kMaxSweep = 20;        // degrees a frame
  static constexpr float kWheelRadius = 0.35f;  // of the wheel's drawn size
  static constexpr int kWheelFinger = 9;        // clear of the ids press() hands out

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
  std::string held_;
  // The acts themselves, now.
  bool pedalNow(World& w, Pedal p);
  bool handbrakeNow(World& w, bool pulled);
  bool holdNow(World& w, const std::string& path);
  void steerNow(World& w, game::SteeringWheel& wheel, float turn);
  struct Turn {
    Ref<game::SteeringWheel> wheel;
    float turn = 0;
    bool operator==(const Turn& o) const { return turn == o.turn; }
  };
  Reflexes* reflexes_ = nullptr;
  Late<Pedal> latePedal_;
  Late<bool> lateBrake_;
  Late<std::string> lateHold_;
  Late<Turn> lateTurn_;
  Pedal footPedal_ = Pedal::None;  // the state last come due, held on to every frame
  bool footBrake_ = false;
  std::string footHold_;
  float steerGain_ = 1;
  double gainUntil_ = 0;
  void settle(World& w);
  // Forgets the fingers the game no longer has down.
  void recover(World& w);
  Vec2 wheelPoint(const game::SteeringWheel& wheel, World& w) const;
};

}  // namespace farm::drivers
