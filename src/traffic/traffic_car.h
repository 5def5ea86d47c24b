// A traffic car: `TrafficCarController` on the car's root object, next to its rigid body.
// Each frame it samples the signal image it obeys (shown and red, by the identity of the
// "Help/Red" sprite), casts one forward ray of 22 m, holds in front of an "InnerCollider"
// while that light is red, otherwise drives its four wheel colliders toward `speedLimit`,
// spins the tyre meshes, and turns its whole body toward the next waypoint of a closed loop.
// A contact with an object named "Chassis" (the player's vehicle) sends "GameOverMessage" 3
// to "Main Camera" once per car and scene load.
//
// Units: metres, seconds, degrees; torques as the wheel colliders take them.
// Scene faults (no signal, too few wheels or tyres, an empty loop, a waypoint outside it)
// stop that car's frame step where they occur and are logged once per car and fault.
// Must not touch: the signal image (the light owns it), the player's vehicle.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace farm {
class Registry;
namespace ui {
class Image;
class Sprite;
}  // namespace ui
}  // namespace farm

namespace farm::game {

class TrafficCarController final : public Behaviour {
 public:
  static constexpr float kSensorLength = 22.0f;
  static constexpr float kPowerShare = 0.6f;  // of enginePower, as motor torque
  static constexpr float kBrakePerKg = 1.5f;  // brake torque per kg of the body
  static constexpr float kTurnRate = 5.0f;    // slerp fraction per second toward the waypoint

  Ref<ui::Image> signal;
  bool isTruck = false;
  std::vector<Ref<Transform>> TrailerTyre;
  std::vector<Ref<Transform>> wheels;
  std::vector<Ref<Transform>> frdisks;  // kept for the scenes; nothing reads it
  std::vector<Ref<Transform>> tyre;
  float enginePower = 0;
  float power = 0;             // code
  float brake = 0;             // kept for the scenes
  float steer = 0;             // kept for the scenes
  float maxSteer = 30;         // kept for the scenes
  float divider = 30;          // kept for the scenes
  bool isForwardGear = false;  // kept for the scenes
  bool apply_gas = true;       // code
  Vec3 CenterOfMAss{0.0f};
  int waypoint = 0;
  std::vector<Ref<Transform>> target;
  Quat rotation{1, 0, 0, 0};  // kept for the scenes
  Ref<Transform> temp;        // code: the current waypoint
  float AreaforChangePAth = 0;
  float Rayheight = 0;
  float RightSensorlength = 0, distancrFromBody = 0, LeftSensorlength = 0, RightAngle = 0, LeftAngle = 0;  // kept for the scenes
  float speedLimit = 10;
  bool stopCar = false;       // code
  bool followSignal = false;  // code

  void start() override;
  void update() override;
  void onContactStay(const Collision& c) override;

  bool caught() const { return cought; }
  const RaycastHit& sensorHit() const { return hit; }

 private:
  void frameStep();
  WheelCollider& GetCollider(size_t n);
  void CollidersPower();
  void BrakesTheCAr();
  void WheelRotation();
  void SteerTheCar();
  Rigidbody& body();

  RaycastHit hit;
  bool sensed_ = false;  // the ray of this frame hit something
  bool cought = false;
  std::shared_ptr<ui::Sprite> red;
  std::set<std::string> reported_;  // faults already logged
};

void registerTrafficCarTypes(Registry& r);

}  // namespace farm::game
