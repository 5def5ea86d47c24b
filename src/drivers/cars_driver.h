// The scripted driver of the car transporter. Through the player's controls only (hand.h)
// it waits for the objective to end, then drives the car that has the controls (the one
// whose vehicle controller runs) along its lane to the lit slot on the transporter, brakes
// to a stop at the slot's centre and holds the handbrake until the car is parked and the
// next one is handed over.
//
// It reads what a player sees: which car moves, where the lit slot is, the car's speed and
// the wheel's turn. Units: metres, m/s, degrees. Must not touch: the game's state.
#pragma once

#include <string>

#include "drivers/hand.h"
#include "drivers/level_driver.h"

namespace farm::drivers {

class CarsDriver final : public LevelDriver {
 public:
  float cruise = 5;        // m/s on the lane
  float onRamp = 3;        // m/s from the ramp's foot on
  float rampFoot = 66;     // z of the ramp's foot
  float stopShort = 0.3f;  // the brake goes on this far before the slot's centre

  void playAsNovice(Reflexes& r) override { hand_.useReflexes(r); }
  int parkedCars() const { return parked_; }

 protected:
  void play(World& w) override;
  void ended(World& w) override { hand_.letGo(w); }

 private:
  Hand hand_;
  const GameObject* holding_ = nullptr;  // the car braked in its slot
  const GameObject* current_ = nullptr;  // the car last driven
  int parked_ = 0;
  int stalled_ = 0;  // frames the pedal has been down with the car standing
};

}  // namespace farm::drivers
