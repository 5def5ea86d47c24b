// The scripted driver of the trailer missions. Through the player's controls only (hand.h)
// it waits for the objective to end and for the steering wheel, reverses onto the trailer
// until the hitch takes it (vehicles without a hitch, and rigs hitched from the start, skip
// that), then follows the guidance arrow's target with a
// pursuit rule: the steer that puts the vehicle on a circle through the target, slower the
// more it has to turn, and stops the rig inside the parking spot once the arrow points
// there, holding the handbrake until the level ends.
//
// It reads what a player sees: the vehicle's place, heading and speed, where the arrow
// points, the wheel's turn. Units: metres, m/s, degrees. Must not touch: the game's state.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "drivers/crossing_watch.h"
#include "drivers/hand.h"
#include "drivers/level_driver.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace farm::drivers {

class TrailerDriver final : public LevelDriver {
 public:
  enum class Phase { Waiting, Hitching, Route, Parking, Holding, Done };

  float cruise = 8;        // m/s on a straight
  float corner = 3.5f;     // m/s when the target is far off the heading
  float wheelbase = 2.6f;  // of the pursuit circle
  float gateSpeed = 5;     // a new player's speed through a gate
  float towedStop = 2.5f;  // the tractor stops this far past the spot's centre, so the trailer is in too
  // Drive here instead of the arrow's target (a test leaving the road); nothing = the arrow.
  std::function<std::optional<Vec3>(World&)> goal;
  CrossingWatch crossing;  // how it takes the lights

  void playAsNovice(Reflexes& r) override;
  Phase phase() const { return phase_; }

 protected:
  void play(World& w) override;
  void ended(World& w) override;
  void fail(const std::string& why) override;

 private:
  void drive(World& w, GameObject& vehicle, Vec3 target, float speed);
  Vec3 pursuitPoint(Vec3 at, float ahead) const;
  Hand hand_;
  Phase phase_ = Phase::Waiting;
  bool towing_ = false;
  bool hasTarget_ = false;
  Vec3 from_{0.0f}, target_{0.0f};
  int stuckFrames_ = 0;
  int backOffFrames_ = 0;
  bool novice_ = false;
};

}  // namespace farm::drivers
