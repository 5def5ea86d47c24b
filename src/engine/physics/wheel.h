// Wheel collider: a ray-cast suspension with slip-based tyre friction, on a child object of a
// rigid body. Its object's position is the top of the suspension; the wheel hangs along the
// body's down axis, up to `suspensionDistance` below it. Forward is the object's +z turned by
// the steer angle about its up axis.
//
// Stepped by the physics world before each solver step (after the behaviours' physicsStep,
// so torques set there act in the same step). The ray skips trigger volumes and the wheel's
// own body. Units: metres, newtons, newton-metres; steer and rolling angles in degrees.
// Owns no scene object; the visible wheel model is moved by whoever owns it (getWorldPose).
#pragma once

#include "engine/core/object.h"

namespace farm {

class Registry;

class WheelCollider final : public Component {
 public:
  ~WheelCollider() override;
  // Set by the scene or by code; checked when set (negative sizes are refused).
  float radius = 0.5f;
  float suspensionDistance = 0.3f;
  float spring = 35000;
  float damper = 4500;
  float targetPosition = 0.5f;  // 0 fully extended .. 1 fully compressed
  float mass = 20;
  float forwardFriction = 1.0f;   // grip coefficient along the wheel
  float sidewaysFriction = 1.0f;  // grip coefficient across the wheel

  float motorTorque = 0;
  float brakeTorque = 0;
  float steerAngle = 0;

  float rpm() const { return rpm_; }
  bool isGrounded() const { return grounded_; }
  // Centre and orientation of the wheel for its model: the object's rotation turned by the
  // steer angle (about y) and the rolling angle (about x).
  void getWorldPose(Vec3& position, Quat& rotation) const;
  // Current travel of the wheel centre below the object, metres.
  float travel() const { return travel_; }

 protected:
  void onLiveChanged(bool live) override;

 private:
  friend struct WheelAccess;
  friend void registerPhysicsTypes(Registry&);
  float rpm_ = 0;
  float omega_ = 0;  // rad/s
  float rollDeg_ = 0;
  float travel_ = 0;
  float lastSteer_ = 0;
  float lastBrake_ = 0;
  bool grounded_ = false;
  bool listed_ = false;  // in the physics world's wheel list (only while live)
  EntityId body_{};      // the Rigidbody found last time
};

}  // namespace farm
