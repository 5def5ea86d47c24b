/*
 * Drives one traffic car through a fixed sequence each frame: read the light, cast the sensor ray,
 * set wheel torques, spin the tyres, decide about the next frame's gas, then steer. stopCar and
 * apply_gas carry the decision between these steps and from one frame to the next, so their order
 * matters. Steering rotates the body itself; the wheel colliders supply only drive and braking.
 * Broken scene references surface as SceneFault from the helpers and end the frame step at that
 * point.
 */
#include "traffic/traffic_car.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/wheel.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"

namespace farm::game {
namespace {

constexpr int kWheels = 4;
constexpr int kTrailerTyres = 3;

// The rotation whose forward is `dir` and whose up leans toward `up`; `dir` must have a
// part across `up`.
Quat lookRotation(Vec3 dir, Vec3 up) {
  const Vec3 f = glm::normalize(dir);
  // With forward (0,0,1) and up (0,1,0) the cross product gives right (1,0,0), and f x r gives
  // back (0,1,0), so the result is the identity. Swapping the operands would mirror the basis,
  // which no rotation can express.
  const Vec3 r = glm::normalize(glm::cross(up, f));
  const Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace

Rigidbody& TrafficCarController::body() {
  Rigidbody* rb = getComponent<Rigidbody>();
  if (!rb) throw SceneFault("Rigidbody");
  return *rb;
}

void TrafficCarController::start() {
  stopCar = false;
  cought = false;
  apply_gas = true;
  // Must be the same resource name the light controller checks, because the comparison in
  // frameStep() is between sprite objects, not their contents.
  red = world().resources().load<ui::Sprite>("Help/Red");
  body().setCenterOfMass(CenterOfMAss);
}

void TrafficCarController::update() {
  try {
    // The first fault with a given field name leaves update() by the rethrow. A repeat finds its
    // name already in reported_ and is swallowed, while a different fault in the same car still
    // gets out once.
    frameStep();
  } catch (const SceneFault& f) {
    // A broken car would otherwise log the same fault sixty times a second.
    if (reported_.insert(f.field()).second) throw;
  }
}

void TrafficCarController::frameStep() {
  // 1. The light, as shown this frame: a hidden image never counts as red.
  if (!signal) throw SceneFault("signal");
  const ui::Image& image = *signal;
  // The test of red itself matters: if the sprite failed to load, an image without a sprite would
  // otherwise compare equal to it and count as red.
  followSignal = image.isActiveAndEnabled() && red && image.sprite == red;

  // 2. Forward sensor.
  const Transform& t = transform();
  sensed_ = Physics::of(world()).raycast(t.position() + Rayheight * t.up(), t.forward(), hit, kSensorLength, kDefaultRaycastMask);
  // A miss changes neither flag, so a held car stays held until a later ray hits something and the
  // red condition no longer applies.
  if (sensed_) {
    if (hit.collider && hit.collider->gameObject().compareTag("InnerCollider") && followSignal) {
      apply_gas = false;
      stopCar = true;
    } else {
      // Releasing takes two frames. Here apply_gas is still false, so neither torque call runs;
      // the speed test below then sets it, and the next frame's CollidersPower() lifts the brakes.
      stopCar = false;
    }
  }
  hit.collider = nullptr;  // valid for the cast's call only

  // 3. Torque; while rolling the torques last set stay on the wheels.
  if (apply_gas) CollidersPower();
  else if (stopCar) BrakesTheCAr();

  WheelRotation();

  // 5. Drive again next frame below the limit, unless holding.
  apply_gas = glm::length(body().velocity()) < speedLimit && !stopCar;

  SteerTheCar();
}

WheelCollider& TrafficCarController::GetCollider(size_t n) {
  if (n >= wheels.size()) throw SceneFault("wheels[" + std::to_string(n) + "]");
  // The list holds transforms, and the collider is looked up on the same object at each call. The
  // two fault texts tell a missing entry, "wheels[2]", from an entry without a collider,
  // "wheels[2] WheelCollider".
  WheelCollider* w = wheels[n]->gameObject().getComponent<WheelCollider>();
  if (!w) throw SceneFault("wheels[" + std::to_string(n) + "] WheelCollider");
  return *w;
}

void TrafficCarController::CollidersPower() {
  // Each of the four wheels gets this full value, not a quarter of it: an enginePower of 500 puts
  // 300 on every wheel.
  power = enginePower * kPowerShare;
  // Brakes come off in a loop of their own before any drive is applied. A missing wheel therefore
  // throws here, and the car gets no new motor torque on just some of its wheels.
  for (size_t i = 0; i < kWheels; ++i) GetCollider(i).brakeTorque = 0;
  for (size_t i = 0; i < kWheels; ++i) GetCollider(i).motorTorque = power;
}

void TrafficCarController::BrakesTheCAr() {
  for (size_t i = 0; i < kWheels; ++i) GetCollider(i).motorTorque = 0;
  // Scaled by mass so that heavy and light cars brake alike: a body of 1000 kg gets 1500 on each
  // wheel.
  const float torque = body().mass() * kBrakePerKg;
  for (size_t i = 0; i < kWheels; ++i) GetCollider(i).brakeTorque = torque;
}

void TrafficCarController::WheelRotation() {
  const float dt = world().time().deltaTime();
  for (size_t i = 0; i < kWheels; ++i) {
    if (i >= tyre.size()) throw SceneFault("tyre[" + std::to_string(i) + "]");
    const float rpm = GetCollider(i).rpm();
    tyre[i]->rotate({rpm * 4.0f * dt, 0, 0});
  }
  if (!isTruck) return;
  const float rpm = GetCollider(0).rpm();  // every trailer tyre follows wheel 0
  for (size_t i = 0; i < kTrailerTyres; ++i) {
    if (i >= TrailerTyre.size()) throw SceneFault("TrailerTyre[" + std::to_string(i) + "]");
    // One revolution per minute is 360 / 60 = 6 degrees per second, so at 100 rpm and a 0.02 s
    // frame the tyre turns 12 degrees.
    TrailerTyre[i]->rotate({rpm * 6.0f * dt, 0, 0});
  }
}

void TrafficCarController::SteerTheCar() {
  // waypoint is a scene field and may start outside the loop, so every access goes through this
  // check instead of indexing target directly.
  auto at = [&](int i) -> Transform& {
    if (i < 0 || static_cast<size_t>(i) >= target.size())
      throw SceneFault(target.empty() ? std::string("target (empty)")
                                      : "target[" + std::to_string(i) + "] (waypoint out of range)");
    return *target[static_cast<size_t>(i)];
  };
  Transform& t = transform();
  const Vec3 w = at(waypoint).position();
  // The waypoint is moved to the car's own height first, so a height difference does not keep the
  // car from reaching it. The comparison is strict: an AreaforChangePAth of 0 would never advance.
  if (glm::length(t.inverseTransformPoint({w.x, t.position().y, w.z})) < AreaforChangePAth) {
    ++waypoint;
    // Closes the loop: with 4 waypoints, index 3 is followed by 0. A loop of one waypoint keeps
    // returning to 0.
    if (waypoint == static_cast<int>(target.size())) waypoint = 0;
  }
  Transform& next = at(waypoint);
  temp = Ref<Transform>(next);
  const Vec3 d = next.position() - t.position();
  // A waypoint at the car or straight above it has no heading: turning toward it would
  // write a NaN rotation into the body.
  if (!(d.x * d.x + d.z * d.z > 1e-10f)) return;
  // A 0.02 s frame turns the car a tenth of the remaining angle. From 0.2 s upward the clamp holds
  // the fraction at 1, so a slow frame cannot swing it past the waypoint.
  const float f = std::clamp(kTurnRate * world().time().deltaTime(), 0.0f, 1.0f);
  t.setRotation(glm::normalize(glm::slerp(t.rotation(), lookRotation(d, {0, 1, 0}), f)));
}

void TrafficCarController::onContactStay(const Collision& c) {
  for (const ContactPoint& p : c.contacts) {
    // cought is tested inside the loop because one collision can carry several contact points, and
    // only the first may end the level.
    if (!p.otherCollider || p.otherCollider->gameObject().name() != "Chassis" || cought) continue;
    cought = true;
    GameController::sayCause(Cause::Traffic, "A traffic car ran into you");
    sendResult(world(), kCrashed);
  }
}

void registerTrafficCarTypes(Registry& r) {
  using T = TrafficCarController;
  // No field is marked required, so an absent signal or a list that is too short is caught by the
  // checks in the frame step instead.
  r.add<T, Behaviour>("TrafficCarController")
      .field("signal", &T::signal)
      .field("isTruck", &T::isTruck)
      .field("TrailerTyre", &T::TrailerTyre)
      .field("wheels", &T::wheels)
      .field("frdisks", &T::frdisks)
      .field("tyre", &T::tyre)
      .field("enginePower", &T::enginePower)
      .field("power", &T::power)
      .field("brake", &T::brake)
      .field("steer", &T::steer)
      .field("maxSteer", &T::maxSteer)
      .field("divider", &T::divider)
      .field("isForwardGear", &T::isForwardGear)
      .field("apply_gas", &T::apply_gas)
      .field("CenterOfMAss", &T::CenterOfMAss)
      .field("waypoint", &T::waypoint)
      .field("target", &T::target)
      .field("rotation", &T::rotation)
      .field("temp", &T::temp)
      .field("AreaforChangePAth", &T::AreaforChangePAth)
      .field("Rayheight", &T::Rayheight)
      .field("RightSensorlength", &T::RightSensorlength)
      .field("distancrFromBody", &T::distancrFromBody)
      .field("LeftSensorlength", &T::LeftSensorlength)
      .field("RightAngle", &T::RightAngle)
      .field("LeftAngle", &T::LeftAngle)
      .field("speedLimit", &T::speedLimit)
      .field("stopCar", &T::stopCar)
      .field("followSignal", &T::followSignal);
}

}  // namespace farm::game
