#include "drivers/trailer_driver.h"

#include <algorithm>
#include <cmath>

#include "drivers/reflexes.h"
#include "drivers/steering.h"
#include "engine/physics/character.h"
#include "engine/physics/wheel.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "vehicle/hitch.h"
#include "vehicle/rotation.h"

namespace farm::drivers {

namespace {

constexpr int kStuckFrames = 150;   // no headway with the throttle down
constexpr int kBackOffFrames = 90;  // then reverse this long

using game::GameController;

// The vehicle the player drives: the active one tagged "Player".
GameObject* playerVehicle(World& w) { return w.findWithTag("Player"); }

game::ArrowLook* arrow(World& w) {
  for (Behaviour* b : w.behaviours())
    if (auto* a = dynamic_cast<game::ArrowLook*>(b); a && a->gameObject().activeInHierarchy()) return a;
  return nullptr;
}

}  // namespace

Vec3 TrailerDriver::pursuitPoint(Vec3 at, float ahead) const {
  const Vec3 ab = Vec3(target_.x - from_.x, 0, target_.z - from_.z);
  const float len = std::hypot(ab.x, ab.z);
  if (len < 0.1f) return target_;
  const Vec3 dir = ab / len;
  const float along = std::clamp((at.x - from_.x) * dir.x + (at.z - from_.z) * dir.z, 0.0f, len);
  if (len - along <= ahead) return target_;
  return from_ + dir * (along + ahead);
}

void TrailerDriver::playAsNovice(Reflexes& r) {
  hand_.useReflexes(r);
  novice_ = true;
  // At the light, any green is a go.
  cruise = std::min(cruise, 8.0f);
  crossing.goOnAnyGreen = true;
  crossing.knowsCycle = false;
}

void TrailerDriver::fail(const std::string& why) {
  LevelDriver::fail(why);
  phase_ = Phase::Done;
}

void TrailerDriver::ended(World& w) {
  hand_.letGo(w);
  phase_ = Phase::Done;
}

void TrailerDriver::play(World& w) {
  GameObject* vehicle = playerVehicle(w);
  if (!vehicle) return;
  auto* vc = vehicle->getComponent<VehicleController>();
  auto* wheel = vehicle->getComponent<game::Rotation>();
  if (!vc || !wheel) return fail(vehicle->path() + " has no vehicle controller or steering wheel");

  bool hitched = false;
  switch (phase_) {
    case Phase::Waiting:
      // A player reads the objective; the wheel shows once it is done.
      // A rig hitched from the start may still be held (a trailer being filled): the
      // wheel comes on when it is handed over.
      if (!GameController::isstarted || !wheel->enabled()) return;
      hitched = vehicle->getComponent<CharacterJoint>() != nullptr;
      towing_ = hitched || vehicle->getComponent<game::AddJoint>() != nullptr;
      phase_ = towing_ && !hitched && !goal ? Phase::Hitching : Phase::Route;
      return;
    case Phase::Hitching:
      // The trailer stands straight behind: back onto it with the wheel centred.
      hand_.steer(w, *wheel, 0);
      if (vehicle->getComponent<CharacterJoint>()) {
        hand_.pedal(w, Hand::Pedal::None);
        phase_ = Phase::Route;
      } else if (!hand_.pedal(w, Hand::Pedal::Reverse)) {
        fail(hand_.error());
      }
      return;
    case Phase::Route:
    case Phase::Parking: {
      std::optional<Vec3> target = goal ? goal(w) : std::nullopt;
      game::ArrowLook* a = arrow(w);
      if (!target && a && a->target) {
        const Transform& t = *a->target;
        target = t.position();
        if (t.gameObject().name() == "ParkingSpot") {
          phase_ = Phase::Parking;
          if (towing_) *target += t.forward() * towedStop;
        }
      }
      if (!target) return;
      float speed = cruise;
      if (novice_ && a && a->target && !onScreen(w, *target)) {
        // Not in the picture: turn the way the arrow points, steadily, until it shows; from
        // there the way runs straight from where the rig is.
        const Vec3 f = a->transform().forward();
        const float n = std::hypot(f.x, f.z);
        if (n > 1e-3f) target = vehicle->transform().position() + Vec3(f.x, 0, f.z) * (12 / n);
        speed = corner;
        hasTarget_ = false;
      } else if (novice_ && phase_ == Phase::Route && !goal) {
        // Where the way goes after this gate shows only once it is passed: a new player
        // comes up to each gate ready to turn.
        const float d = flatDistance(vehicle->transform().position(), *target);
        speed = std::min(speed, std::max(gateSpeed, corner + 0.35f * d));
      }
      if (phase_ == Phase::Parking) {
        const Vec3 d = *target - vehicle->transform().position();
        const float ahead = d.x * vehicle->transform().forward().x + d.z * vehicle->transform().forward().z;
        speed = std::clamp(0.45f * ahead, 0.0f, cruise * 0.6f);
        if (ahead < 0.6f) {
          hand_.pedal(w, Hand::Pedal::None);
          hand_.handbrake(w, true);
          hand_.steer(w, *wheel, 0);
          phase_ = Phase::Holding;
          return;
        }
      }
      if (std::optional<float> light = crossing.limit(w, vehicle->transform())) {
        speed = std::min(speed, *light);
        const float v = vc->speed();
        if (*light == 0 || v > *light + 0.5f) {  // brake for the line, then wait on the handbrake
          // Lifted and pressed again now and then, as a pedal held through a pause and
          // resume has no hold on the controls.
          const bool pump = w.time().frameInScene() % 20 == 0;
          hand_.pedal(w, v > 0.3f && !pump ? Hand::Pedal::Reverse : Hand::Pedal::None);
          hand_.handbrake(w, *light == 0 && v <= 0.3f);
          return;
        }
      }
      drive(w, *vehicle, *target, speed);
      return;
    }
    case Phase::Holding: hand_.steer(w, *wheel, 0); return;
    case Phase::Done: return;
  }
}

void TrailerDriver::drive(World& w, GameObject& vehicle, Vec3 target, float speed) {
  auto& vc = *vehicle.getComponent<VehicleController>();
  auto& wheel = *vehicle.getComponent<game::Rotation>();
  const Transform& t = vehicle.transform();
  const float v = vc.speed();
  // The path is the straight line from the last target to this one; the pursuit point runs
  // ahead on it, so the rig keeps to the road between the gates instead of cutting across.
  if (!hasTarget_ || flatDistance(target, target_) > 0.01f) {
    from_ = hasTarget_ ? target_ : t.position();
    target_ = target;
    hasTarget_ = true;
  }
  const Vec3 carrot = pursuitPoint(t.position(), std::clamp(4 + 0.8f * std::abs(v), 5.0f, 10.0f));
  const float alpha = bearing(t, carrot);
  const float turn = pursuitTurn(t, vc, carrot, wheelbase, 3.0f);
  const float off = std::min(std::abs(alpha), 60.0f) / 60.0f;
  float wanted = std::min(speed, cruise - (cruise - corner) * off);

  if (backOffFrames_ > 0) {
    // Stuck against something: back away with the wheel the other way, then try again.
    --backOffFrames_;
    hand_.steer(w, wheel, -turn);
    hand_.pedal(w, Hand::Pedal::Reverse);
    if (backOffFrames_ == 0) hand_.pedal(w, Hand::Pedal::None);
    return;
  }
  stuckFrames_ = (wanted > 1 && std::abs(v) < 0.3f && hand_.heldPedal() == Hand::Pedal::Race) ? stuckFrames_ + 1 : 0;
  if (stuckFrames_ > kStuckFrames) {
    stuckFrames_ = 0;
    backOffFrames_ = kBackOffFrames;
    hand_.pedal(w, Hand::Pedal::None);
    return;
  }
  hand_.steer(w, wheel, turn);
  hand_.handbrake(w, false);
  Hand::Pedal p = Hand::Pedal::None;
  if (v < wanted - 0.4f) p = Hand::Pedal::Race;
  else if (v > wanted + 1.0f && v > 0.5f) p = Hand::Pedal::Reverse;  // the brake while rolling forwards
  if (!hand_.pedal(w, p)) fail(hand_.error());
}

}  // namespace farm::drivers
