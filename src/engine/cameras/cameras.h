// Follow cameras for the object named "Main Camera": the vehicle camera controller (fixed or
// smooth follow behind its target) and the smooth-follow camera. Both run in late update,
// after all per-frame work, and move only their own object's transform.
// Units: metres, degrees; damping values are rates per second.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {

class Registry;

class SmoothFollowCamera : public Behaviour {
 public:
  Ref<Transform> target;
  float distance = 10;
  float height = 5;
  float heightDamping = 2;
  float rotationDamping = 3;

  void setTarget(Transform* t) { target = Ref<Transform>(t); }
  void lateUpdate() override;
};

class VehicleCameraController : public Behaviour {
 public:
  enum Mode : int { Fixed = 0, SmoothFollow = 1 };
  Ref<Transform> target;
  float followDistance = 10;
  float followHeight = 5;
  float followHeightDamping = 2;
  float followRotationDamping = 3;
  Mode mode = SmoothFollow;

  // Next mode: fixed -> smooth follow -> fixed.
  void Change_Modes();
  void lateUpdate() override;
};

void registerCameraTypes(Registry& r);

}  // namespace farm
