// The trailer hitch and the guidance arrow. `AddJoint` on the player's vehicle waits for
// the trailer's hitch zone (a box trigger tagged "Trailer"), snaps the vehicle into the
// hitching pose, couples the trailer on a character joint, beeps, frees the trailer, turns
// the follow camera onto the rig and starts the waypoint route. `ArrowLook` keeps the
// arrow pointing, in the horizontal plane, at its current target.
//
// The hitch happens once per zone: the zone's collider is removed as it fires. Units:
// metres, degrees. Must not touch: the route's own state (it only enables the route).
#pragma once

#include <memory>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class Rigidbody;
class AudioClip;
}  // namespace farm

namespace farm::game {

class AddJoint final : public Behaviour {
 public:
  static constexpr float kSwingLimit = 60;  // the second swing takes its negative
  static constexpr float kCameraHeight = 7;

  Ref<Rigidbody> trailer;
  Ref<GameObject> joinedPosition;
  Ref<GameObject> target;
  Vec3 anchoPosition{0.0f};  // local to the vehicle
  int distance = 0;
  Ref<GameObject> waypoints;
  std::shared_ptr<AudioClip> jointSound;  // code: "Sounds/jointBeep"
  Ref<GameObject> mainCam;                // code: "Main Camera"
  Ref<GameObject> parkingMap;             // code: "ParkingSpot"

  void start() override;
  void onTriggerEnter(Collider& entered) override;
  void connectJoint();
};

class ArrowLook final : public Behaviour {
 public:
  Ref<Transform> target;
  Vec3 pos{0.0f};
  Vec3 parkingPosition{0.0f};  // kept for the scenes; nothing reads it

  void update() override;
};

void registerHitchTypes(Registry& r);

}  // namespace farm::game
