/*
 * Puts a camera behind its target, then shortens the view when something solid stands in it. With
 * a target set, lateUpdate first undoes last frame's pull-in, then lets the follow choose a pose,
 * then casts a ray from the target to that pose and stops in front of the first blocker. The
 * smooth follow eases from the heading and height read off the camera's own transform, so the undo
 * has to come first.
 */
#include "engine/cameras/cameras.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"

namespace farm {

namespace {

// Turns the short way round by folding the difference into -180..180. From 350 to 10 it is -340,
// which becomes 20, so t = 0.5 gives 360; the result is not wrapped back.
float lerpAngle(float a, float b, float t) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return a + d * std::clamp(t, 0.0f, 1.0f);
}

float headingOf(const Transform& t) {
  const Vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Eases the camera's heading and height towards the target's, then sits `distance` behind
// it along that heading and looks at it.
void follow(Transform& cam, const Transform& target, float distance, float height, float heightDamping, float rotationDamping,
            float dt) {
  const Vec3 tp = target.position();
  const float heading = lerpAngle(headingOf(cam), headingOf(target), rotationDamping * dt);
  const float y = cam.position().y + (tp.y + height - cam.position().y) * std::clamp(heightDamping * dt, 0.0f, 1.0f);
  // This vector points ahead along the heading, which is why the camera's place subtracts it.
  const Vec3 back = glm::angleAxis(glm::radians(heading), Vec3(0, 1, 0)) * Vec3(0, 0, 1) * distance;
  cam.setPosition({tp.x - back.x, y, tp.z - back.z});
  cam.lookAt(tp);
}

// What the target belongs to: the nearest body or walker above it (a vehicle's pivot sits
// under the vehicle's body, a cow's camera target under the cow).
const Transform& ownerOf(const Transform& target) {
  for (const Transform* t = &target; t; t = t->parent())
    if (t->gameObject().getComponent<Rigidbody>() || t->gameObject().getComponent<CharacterController>()) return *t;
  return target.parent() ? *target.parent() : target;
}

bool jointedTo(const GameObject& o, const Transform& owner) {
  for (CharacterJoint* j : o.getComponents<CharacterJoint>())
    if (j->connectedBody && j->connectedBody->transform().isChildOf(owner)) return true;
  return false;
}

}  // namespace

void ClearView::resume(Transform& cam) const {
  // The position is put back only if it still matches placed_ to within 0.1 mm; a camera moved
  // elsewhere since then keeps its new place.
  if (pulled_ && glm::distance(cam.position(), placed_) < 1e-4f) cam.setPosition(followed_);
}

bool ClearView::blocks(Physics& physics, Collider& c, const Transform& owner) {
  if (c.transform().isChildOf(owner)) return false;
  if (Rigidbody* body = c.attachedRigidbody()) {
    if (body->transform().isChildOf(owner)) return false;
    // A hitched trailer is part of the rig, whichever side of the joint is followed.
    if (jointedTo(owner.gameObject(), body->transform()) || jointedTo(body->gameObject(), owner)) return false;
  }
  Vec3 lo, hi;
  if (!physics.bounds(c, lo, hi)) return false;
  std::array<float, 3> size{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  std::sort(size.begin(), size.end());
  // The middle extent decides: a 0.3 x 4 x 0.3 post sorts to 0.3, 0.3, 4 and is ignored, while a
  // 0.2 x 3 x 5 wall has 3 and blocks.
  return size[1] >= kThin;
}

void ClearView::clear(World& w, Transform& cam, const Transform& target, float dt) {
  followed_ = cam.position();
  const Vec3 from = target.position();
  const Vec3 away = followed_ - from;
  const float full = glm::length(away);
  Physics* physics = w.get<Physics>();
  if (!physics || !(full > 1e-3f)) {
    pulled_ = false;
    return;
  }
  const Vec3 dir = away / full;
  float room = full;
  const Transform& owner = ownerOf(target);
  // The ray runs kSkin past the camera's place, so a wall just behind it counts too: with full =
  // 10 and a hit at 10.2, room is 9.8. Stopping at the first blocker relies on hits coming nearest
  // first.
  for (const RaycastHit& h : physics->raycastAll(from, dir, full + kSkin, kDefaultRaycastMask, false)) {
    if (!blocks(*physics, *h.collider, owner)) continue;
    // Never past the blocker, however near it stands.
    room = std::min(full, std::max(h.distance - kSkin, std::min(kNearest, h.distance * 0.5f)));
    break;
  }
  // In at once, so nothing ever hides the target; out gently, so the view does not jump.
  if (!pulled_ || room <= reach_) {
    // While not pulled in, reach_ may be left over from an earlier pull, so it is set afresh
    // instead of eased from.
    reach_ = room;
  } else {
    constexpr float kOutFloor = 0.5f;  // m/s, so the last stretch does not crawl
    // With reach_ 4, room 10 and dt 0.02 the step is 6 * 0.05 = 0.3 m. Once the gap is under 0.2 m
    // the floor gives the larger step, and min stops it at room.
    reach_ = std::min(room, reach_ + std::max((room - reach_) * std::clamp(kOutRate * dt, 0.0f, 1.0f), kOutFloor * dt));
  }
  pulled_ = reach_ < full - 1e-3f;
  if (!pulled_) return;
  // Sliding along the line to the target keeps the rotation set by lookAt pointing at it.
  placed_ = from + dir * reach_;
  cam.setPosition(placed_);
}

void SmoothFollowCamera::lateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  view_.resume(transform());
  follow(transform(), *t, distance, height, heightDamping, rotationDamping, world().time().deltaTime());
  view_.clear(world(), transform(), *t, world().time().deltaTime());
}

void VehicleCameraController::Change_Modes() { mode = mode == Fixed ? SmoothFollow : Fixed; }

void VehicleCameraController::lateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  const float dt = world().time().deltaTime();
  view_.resume(transform());
  if (mode == Fixed) {
    const Vec3 f = t->forward();
    Vec3 flat(f.x, 0, f.z);
    // A target facing straight up or down has no level heading to normalize, so world +Z stands
    // in.
    flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : Vec3(0, 0, 1);
    transform().setPosition(t->position() - flat * followDistance + Vec3(0, followHeight, 0));
    transform().lookAt(t->position());
  } else {
    follow(transform(), *t, followDistance, followHeight, followHeightDamping, followRotationDamping, dt);
  }
  view_.clear(world(), transform(), *t, dt);
}

void registerCameraTypes(Registry& r) {
  r.add<SmoothFollowCamera, Behaviour>("SmoothFollowCamera")
      .field("target", &SmoothFollowCamera::target)
      .field("distance", &SmoothFollowCamera::distance)
      .field("height", &SmoothFollowCamera::height)
      .field("heightDamping", &SmoothFollowCamera::heightDamping)
      .field("rotationDamping", &SmoothFollowCamera::rotationDamping);
  // The numbers given for mode repeat the values of the Mode enum and must change with it.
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
