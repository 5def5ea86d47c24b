// The vehicle kit: the vehicle controller (engine, gearbox, brakes and steering over wheel
// colliders, wheel models, vehicle reset) and its standard-input component (pedal values
// from the control panel turned into throttle, brake and handbrake each physics step).
//
// Owns: the motor, brake and steer values of the wheel colliders it lists, and the poses of
// those wheels' models (plus the rotation of the active objects tagged "Extra" found at its
// start). Wheels it does not list are somebody else's (trailers set their own).
// Time: inputs are read and torques written in the physics step; models are placed each
// frame in update. Units: metres, seconds, newton-metres, degrees; speed in m/s.
// Must not touch: the steer input from the standard input (the steering wheel owns it),
// rendering, other vehicles.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {

class Registry;
class Rigidbody;
class WheelCollider;
class AudioSource;
template <class S>
class RecordBuilder;

struct VehicleWheel {
  Ref<WheelCollider> collider;
  Ref<Transform> model;  // may be empty: nothing is placed for this wheel
  bool drive = false;
  bool steer = false;
  bool handbrake = false;
  static void reflect(RecordBuilder<VehicleWheel>& r);
};

class VehicleController : public Behaviour {
 public:
  std::vector<VehicleWheel> wheels;
  float maxSteerAngle = 35;
  float maxMotorTorque = 800;     // engine torque at the top of the curve
  float maxBrakeTorque = 4000;    // per wheel at full brake
  float handbrakeTorque = 12000;  // per handbrake wheel
  // The engine's drag at maxRpm with the throttle released, at the crankshaft (half of it at
  // standstill): it reaches the driven wheels multiplied by the gear, so a coasting vehicle
  // slows hardest in the low gears, as a real one does.
  float engineBrakeTorque = 400;
  float topSpeed = 12;        // m/s forwards
  float reverseTopSpeed = 4;  // m/s backwards
  float idleRpm = 800;
  float maxRpm = 2400;
  std::vector<float> gearRatios{3.2f, 2.0f, 1.35f, 1.0f};
  float reverseRatio = 3.2f;
  float finalDrive = 4.0f;
  // Torque fraction by engine rpm fraction (x: rpm / maxRpm, y: 0..1), straight lines between.
  std::vector<Vec2> torqueCurve{{0.0f, 0.6f}, {0.5f, 1.0f}, {1.0f, 0.7f}};
  // Looped engine hum; its pitch follows rpm and its volume the throttle while enabled.
  Ref<AudioSource> engineSound;

  // Inputs in [-1, 1] (brake and handbrake use 0..1), written by the standard input and the
  // steering wheel, read each physics step.
  float steerInput = 0;
  float throttleInput = 0;
  float brakeInput = 0;
  float handbrakeInput = 0;

  // Signed speed along the vehicle's forward axis (positive forwards), m/s.
  float speed() const;
  int gear() const { return gear_; }  // 1.. forwards, -1 reverse
  // For the engine sound: pitch 0.6..2 from rpm, volume 0.4..1 from throttle.
  float enginePitch() const;
  float engineVolume() const;

  // Upright at its current place (yaw kept, lifted clear of the ground), at rest.
  void resetVehicle();
  // Reports the crash result to "Main Camera" (named message "GameOverMessage" with 3), then
  // disables this controller.
  void gameOver();

  void start() override;
  void physicsStep() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Rigidbody* body() const;
  float torqueFraction(float rpmFraction) const;
  float engineRpm_ = 0;
  int gear_ = 1;
  std::vector<Ref<GameObject>> extras_;
  mutable Ref<Rigidbody> body_;
};

class VehicleStandardInput : public Behaviour {
 public:
  Ref<VehicleController> vehicle;  // taken from the own object when empty
  float forward = 0;
  float reverse = 0;
  float handbrake = 0;
  bool continuousForwardAndReverse = true;
  std::string resetKey = "Return";

  // Button operations (bound by the control panel).
  void Racepressed();
  void Reset();
  void Reverseepressed();
  void handBrakePulled();
  void handBrakeReleased();
  void Reset_values();
  // What the reset key does, for a screen without keys: the vehicle is set upright at the
  // next physics step.
  void requestReset() { resetNoted_ = true; }

  void onEnable() override;
  void update() override;
  void physicsStep() override;

  // Where key states come from: (world, key name, true for "went down this frame" /
  // false for "held"). By default the World's Input service; tests may replace it.
  using KeySource = std::function<bool(World&, std::string_view key, bool down)>;
  static void setKeySource(KeySource source);

 private:
  bool resetNoted_ = false;
};

void registerVehicleTypes(Registry& r);

}  // namespace farm
