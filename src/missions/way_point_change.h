// The waypoint route of the trailer missions: `WayPointChange` on the towing vehicle, off in
// the scene and switched on by the hitch (vehicle/hitch.h). Only the current waypoint is
// green and has its trigger on; passing it hides it with a star sound and turns the
// guidance arrow to the next, and after the last one opens the parking spot and points the
// arrow there. It only ever enables colliders.
// Must not touch: the parking spot's own rule (the parking mission judges the stop).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class Material;
class AudioClip;
}  // namespace farm

namespace farm::game {

class ArrowLook;

class WayPointChange final : public Behaviour {
 public:
  static constexpr float kSourceVolume = 0.5f;

  std::vector<Ref<GameObject>> wayPoints;  // in driving order; each a "Box" trigger with a mesh renderer
  std::shared_ptr<Material> greenMaterial;
  Ref<GameObject> parking;
  Ref<ArrowLook> arrow;

  void start() override;
  void onTriggerEnter(Collider& other) override;
  int current() const { return counter; }

 private:
  int counter = 0;
  std::shared_ptr<AudioClip> starSound;
  GameObject& wayPoint(int i) const;
};

// Beside the route on the towing vehicle: when the gate to drive through next lies behind
// the vehicle (more than kBehindDegrees off its heading and more than kNearMetres away), the
// notice line says "Go back to gate N", N counted from 1 as the player meets the gates.
// Quiet before the level starts, while paused, after the result, and once the gates are done.
class GateReminder final : public Behaviour {
 public:
  static constexpr float kBehindDegrees = 90;
  static constexpr float kNearMetres = 10;

  void update() override;
  // The line due now; empty when none is.
  std::string due() const;
};

void registerRouteTypes(Registry& r);

}  // namespace farm::game
