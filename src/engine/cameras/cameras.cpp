/*
 * Places a camera behind its target in late update, either rigidly or with eased heading and
 * height. Both behaviours leave the camera where it is when the target is missing, and they share
 * follow() for the eased case. follow() keeps no state of its own: the camera's current transform
 * is the starting point of each step, so moving the camera elsewhere changes where the easing
 * continues from.
 */
#include "engine/cameras/cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace farm {

namespace {

// Turns the shorter way round: from 350 to 10 the difference -340 becomes +20, so t = 0.5 gives
// 360. The result is not wrapped to 0..360. Clamping t makes a long frame land on b and not swing
// past it.
float lerpAngle(float a, float b, float t) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return a + d * std::clamp(t, 0.0f, 1.0f);
}

// Heading about y in degrees, 0 along +z and 90 along +x; the vertical part of forward is ignored.
float headingOf(const Transform& t) {
  const Vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Eases the camera's heading and height towards the target's, then sits `distance` behind
// it along that heading and looks at it.
void follow(Transform& cam, const Transform& target, float distance, float height, float heightDamping, float rotationDamping, float dt) {
  const Vec3 tp = target.position();
  const float heading = lerpAngle(headingOf(cam), headingOf(target), rotationDamping * dt);
  const float y = cam.position().y + (tp.y + height - cam.position().y) * std::clamp(heightDamping * dt, 0.0f, 1.0f);
  // This vector points ahead along the heading, so subtracting it puts the camera behind. Distance
  // is not eased, only heading and height are.
  const Vec3 back = glm::angleAxis(glm::radians(heading), Vec3(0, 1, 0)) * Vec3(0, 0, 1) * distance;
  cam.setPosition({tp.x - back.x, y, tp.z - back.z});
  cam.lookAt(tp);
}

}  // namespace

void SmoothFollowCamera::lateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  follow(transform(), *t, distance, height, heightDamping, rotationDamping, world().time().deltaTime());
}

void VehicleCameraController::Change_Modes() { mode = mode == Fixed ? SmoothFollow : Fixed; }

void VehicleCameraController::lateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  if (mode == Fixed) {
    const Vec3 f = t->forward();
    Vec3 flat(f.x, 0, f.z);
    // A target facing straight up or down has no horizontal direction, and normalising a zero
    // vector would give NaN, so +z stands in.
    flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : Vec3(0, 0, 1);
    transform().setPosition(t->position() - flat * followDistance + Vec3(0, followHeight, 0));
    transform().lookAt(t->position());
    return;
  }
  follow(transform(), *t, followDistance, followHeight, followHeightDamping, followRotationDamping, world().time().deltaTime());
}

void registerCameraTypes(Registry& r) {
  r.add<SmoothFollowCamera, Behaviour>("SmoothFollowCamera")
      .field("target", &SmoothFollowCamera::target)
      .field("distance", &SmoothFollowCamera::distance)
      .field("height", &SmoothFollowCamera::height)
      .field("heightDamping", &SmoothFollowCamera::heightDamping)
      .field("rotationDamping", &SmoothFollowCamera::rotationDamping);
  r.add<VehicleCameraController, Behaviour>("VehicleCameraController")
      .field("target", &VehicleCameraController::target)
      .field("followDistance", &VehicleCameraController::followDistance)
      .field("followHeight", &VehicleCameraController::followHeight)
      .field("followHeightDamping", &VehicleCameraController::followHeightDamping)
      .field("followRotationDamping", &VehicleCameraController::followRotationDamping)
      .enumField("mode", &VehicleCameraController::mode, {{"Fixed", 0}, {"SmoothFollow", 1}})
      .method("Change_Modes", &VehicleCameraController::Change_Modes);
}

}  // namespace farm
