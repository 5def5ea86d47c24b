// What a careful player does at a crossing with a light: stop before the line unless the
// light is green, and go at the start of a green seen while waiting (a green already on when
// the crossing comes near may end before the rig is in, so it waits for the next one).
//
// It reads the crossing's check volume and the light on its post, as a player sees them.
// Units: metres, m/s. Must not touch: the game's state.
#pragma once

#include <optional>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace farm::drivers {

class CrossingWatch {
 public:
  float lookAhead = 40;       // a crossing nearer than this along the way is watched
  float margin = 1.5f;        // kept between the vehicle's front and the check volume
  bool goOnRed = false;       // a reckless player (tests): waits out the green, then goes
  bool goOnAnyGreen = false;  // a new player: stops for red or yellow, drives on at any green
  // Every light starts its cycle with red in the scene's first frame and keeps to it, so a
  // driver who knows that can take a green already on when enough of it is left.
  bool knowsCycle = true;

  // The highest speed that still stops before the next crossing ahead, 0 when there; nothing
  // when no crossing is in the way or the vehicle may go.
  std::optional<float> limit(World& w, const Transform& vehicle);

 private:
  static constexpr float kEntrySpeed = 4;  // m/s it is sure to make on the way in
  static constexpr float kEntrySpare = 2;  // seconds
  bool greenLasts(const World& w, float gap) const;
  EntityId crossing_{};   // the check watched
  bool sawStop_ = false;  // its light was not green while the vehicle came near
};

}  // namespace farm::drivers
