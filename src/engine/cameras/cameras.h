// Follow cameras for the object named "Main Camera": the vehicle camera controller (fixed or
// smooth follow behind its target) and the smooth-follow camera. Both run in late update,
// after all per-frame work, and move only their own object's transform.
// Neither lets scenery hide what it follows: when a solid collider stands between the
// target and the place the follow wants, the camera comes in front of it at once and eases
// back out once the way is clear. The target's own body (and what is jointed to it, a
// hitched trailer), trigger volumes and things too thin to hide a vehicle (posts, trunks,
// poles) do not count.
// Units: metres, degrees; damping values are rates per second.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {

class Registry;
class World;
class Collider;
class Physics;

// Keeps one follow camera clear of scenery. The follow's own state (its eased heading and
// height) lives in the camera's pose, so a camera pulled in is put back where the follow
// left it before the follow runs again, unless something else has moved it since.
class ClearView {
 public:
  // Nearest the camera comes to the target unless a blocker stands nearer still, and the
  // room it keeps in front of a blocker (more than the near plane, so it is not cut open).
  static constexpr float kNearest = 0.8f;
  static constexpr float kSkin = 0.4f;
  // Blockers narrower than this both ways across (posts, trunks, poles) never hide a vehicle.
  static constexpr float kThin = 1.0f;
  // Rate per second at which the camera eases back out.
  static constexpr float kOutRate = 2.5f;

  // Before the follow runs: the camera back where the follow left it.
  void resume(Transform& cam) const;
  // After it: the camera brought in front of any blocker between it and the target.
  void clear(World& w, Transform& cam, const Transform& target, float dt);
  bool pulledIn() const { return pulled_; }

 private:
  static bool blocks(Physics& physics, Collider& c, const Transform& owner);
  float reach_ = -1;  // distance from the target the camera stands at; < 0: not yet placed
  bool pulled_ = false;
  Vec3 followed_{0.0f};  // where the follow put the camera
  Vec3 placed_{0.0f};    // where it was placed instead
};

class SmoothFollowCamera : public Behaviour {
 public:
  Ref<Transform> target;
  float distance = 10;
  float height = 5;
  float heightDamping = 2;
  float rotationDamping = 3;

  void setTarget(Transform* t) { target = Ref<Transform>(t); }
  void lateUpdate() override;
  const ClearView& view() const { return view_; }

 private:
  ClearView view_;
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
  const ClearView& view() const { return view_; }

 private:
  ClearView view_;
};

void registerCameraTypes(Registry& r);

}  // namespace farm
