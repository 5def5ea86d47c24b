#include "drivers/excavator_driver.h"

#include <algorithm>
#include <cmath>

#include "drivers/steering.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "vehicle/rotation.h"

namespace farm::drivers {

namespace {

using game::GameController;

constexpr float kTolerance = 1.0f;     // degrees
constexpr int kDumpTimeout = 240;      // frames over the bed before looking lower
constexpr float kNoviceTolerance = 3;  // degrees a new player calls there
constexpr float kSeenSpeed = 15;       // degrees a second a part is taken to move before it is seen to

const std::string kPanel = "Canvas/Controls/Excavator/";
const std::string kDumperPanel = "Canvas/Controls/Dumper";
const std::string kBody = "Excavator/Body";
const std::string kBoom = kBody + "/Boom";
const std::string kArm = kBoom + "/Arm";
const std::string kBucket = kArm + "/Bucket";

float wrap(float deg) {
  while (deg > 180) deg -= 360;
  while (deg <= -180) deg += 360;
  return deg;
}

// What the bucket shows: a load of sand or dirt.
bool bucketFull(World& w) {
  for (const char* load : {"/Sand", "/Dirt"})
    if (GameObject* o = w.findByPath(kBucket + load); o && o->activeSelf()) return true;
  return false;
}

}  // namespace

void ExcavatorDriver::playAsNovice(Reflexes& r) {
  reflexes_ = &r;
  bar_.useReflexes(r);
  hand_.useReflexes(r);
}

void ExcavatorDriver::lookAround(World& w) {
  looked_ = true;
  GameObject* base = w.find("Excavator");
  if (!base) return;
  const auto yawTo = [&](const char* what, float& yaw) {
    if (GameObject* o = w.findByPath(what)) {
      const Vec3 p = base->transform().inverseTransformPoint(o->transform().position());
      yaw = std::atan2(p.x, p.z) * kRadToDeg;
    }
  };
  yawTo("Sand Heap", sandYaw);
  yawTo("Dirt Heap", dirtYaw);
  yawTo("Dumper/Bed Floor", bedYaw);
}

void ExcavatorDriver::fail(const std::string& why) {
  LevelDriver::fail(why);
  phase_ = Phase::Done;
}

bool ExcavatorDriver::aim(World& w, const std::string& part, const std::string& bar, float target) {
  GameObject* o = w.findByPath(part);
  if (!o) {
    fail("no part at " + part);
    return false;
  }
  const Vec3 e = o->transform().localEulerAngles();
  const float angle = wrap(part == kBody ? e.y : e.x);
  const float error = wrap(target - angle);
  if (reflexes_) {
    // A new player's hand is late: far off it holds the bar until the part is close, then
    // pushes for about as long as the rest should take and looks again once it has moved.
    const double now = Reflexes::now(w);
    Nudge& n = nudges_[bar];
    if (n.seenAt >= 0 && now > n.seenAt)
      n.speed = std::max(n.speed, std::abs(wrap(angle - n.angle)) / static_cast<float>(now - n.seenAt));
    n.angle = angle;
    n.seenAt = now;
    const float speed = std::max(n.speed, kSeenSpeed);
    const float band = speed * static_cast<float>(reflexes_->lateness() + 0.1);
    const bool onThisBar = bar_.holding() && bar_.bar() == bar;
    if (std::abs(error) <= kNoviceTolerance) {
      if (onThisBar || now < n.lookAgain) {
        if (onThisBar) bar_.release(w);
        return false;
      }
      return true;
    }
    if (std::abs(error) < band) {
      if (now >= n.until && now < n.lookAgain) {
        bar_.release(w);
        return false;
      }
      if (now >= n.lookAgain) {
        // Coming in from far off it is still moving: let go and see where it stops.
        n.until = n.far ? now : now + std::abs(error) / speed;
        n.lookAgain = n.until + reflexes_->lateness() + 0.2;
        n.far = false;
        if (n.until <= now) {
          bar_.release(w);
          return false;
        }
      }
    } else {
      n.far = true;
    }
  } else if (std::abs(error) <= kTolerance) {
    if (bar_.holding() && bar_.bar() == bar) {
      bar_.release(w);  // the part stops at once; the next aim starts next frame
      return false;
    }
    return true;
  }
  // Above the centre the part turns one way, below it the other; the far end is sure.
  if (!bar_.dragTo(w, bar, error > 0 ? 1.0f : 0.0f)) fail(bar_.error());
  return false;
}

void ExcavatorDriver::ended(World& w) {
  bar_.release(w);
  hand_.letGo(w);
  phase_ = Phase::Done;
}

void ExcavatorDriver::paused(World& w) {
  // Lifted off the bars, it takes hold afresh after the resume.
  bar_.release(w);
  hand_.letGo(w);
}

void ExcavatorDriver::play(World& w) {
  // The bucket's last emptying hands over to the dumper.
  if (phase_ != Phase::Drive && phase_ != Phase::Holding) {
    if (GameObject* panel = w.findByPath(kDumperPanel); panel && panel->activeSelf()) {
      if (phase_ == Phase::SwingToBed || phase_ == Phase::Dump) ++emptied_;  // the last load
      bar_.release(w);
      phase_ = Phase::Drive;
      return;
    }
  }
  const std::string boomBar = kPanel + "Boom", armBar = kPanel + "Arm", bodyBar = kPanel + "Body";
  switch (phase_) {
    case Phase::Waiting:
      if (reflexes_ && !looked_) lookAround(w);
      if (GameController::isstarted) phase_ = Phase::Lift;
      return;
    case Phase::Lift:
      if (aim(w, kBoom, boomBar, carryBoom) && aim(w, kArm, armBar, 0)) phase_ = Phase::SwingToHeap;
      return;
    case Phase::SwingToHeap:
      if (aim(w, kBody, bodyBar, emptied_ % 2 == 0 ? sandYaw : dirtYaw)) phase_ = Phase::Dig;
      return;
    case Phase::Dig:
      // Down into the heap until the bucket comes up full: the boom first, then the arm.
      if (bucketFull(w)) {
        bar_.release(w);
        phase_ = Phase::LiftFull;
      } else if (aim(w, kBoom, boomBar, digBoom) && aim(w, kArm, armBar, digArm)) {
        fail("the bucket reached its lowest aim without taking a load");
      }
      return;
    case Phase::LiftFull:
      if (aim(w, kArm, armBar, 0) && aim(w, kBoom, boomBar, carryBoom)) {
        phase_ = Phase::SwingToBed;
        waitFrames_ = 0;
      }
      return;
    case Phase::SwingToBed:
    case Phase::Dump:
      if (!bucketFull(w)) {
        bar_.release(w);
        ++emptied_;
        phase_ = Phase::Lift;
        return;
      }
      if (phase_ == Phase::SwingToBed) {
        if (aim(w, kBody, bodyBar, bedYaw)) phase_ = Phase::Dump;
        return;
      }
      // Over the bed and still full: lower a little at a time until it tips out.
      if (++waitFrames_ > kDumpTimeout) fail("the load did not leave the bucket over the bed");
      else aim(w, kBoom, boomBar, carryBoom + static_cast<float>(waitFrames_) * 0.05f);
      return;
    case Phase::Drive: drive(w); return;
    case Phase::Holding:
      if (GameObject* panel = w.findByPath(kDumperPanel))
        if (auto* wheel = panel->getComponent<game::Rotation>()) hand_.steer(w, *wheel, 0);
      return;
    case Phase::Done: return;
  }
}

void ExcavatorDriver::drive(World& w) {
  GameObject* panel = w.findByPath(kDumperPanel);
  auto* wheel = panel ? panel->getComponent<game::Rotation>() : nullptr;
  GameObject* dumper = w.findWithTag("Player");
  GameObject* spot = w.find("DumperParking");
  if (!wheel || !dumper || !spot) return fail("the dumper, its wheel or its parking spot is missing");
  auto* vc = dumper->getComponent<VehicleController>();
  if (!vc) return fail("the dumper has no vehicle controller");
  const Transform& t = dumper->transform();
  const Vec3 d = spot->transform().position() - t.position();
  const float ahead = d.x * t.forward().x + d.z * t.forward().z;
  const float side = d.x * t.right().x + d.z * t.right().z;
  if (ahead < 0.8f) {
    hand_.pedal(w, Hand::Pedal::None);
    hand_.handbrake(w, true);
    hand_.steer(w, *wheel, 0);
    phase_ = Phase::Holding;
    return;
  }
  // Pursuit of the spot's centre: the steer of the circle through it, tangent to the heading.
  const float alpha = std::atan2(side, ahead);
  const float dist = std::max(std::hypot(ahead, side), 3.0f);
  const float steer = std::atan(2 * 3.4f * std::sin(alpha) / dist) * kRadToDeg;
  hand_.steer(w, *wheel, std::clamp(steer / vc->maxSteerAngle, -1.0f, 1.0f) * game::SteeringWheel::kMaxTurn);
  const float wanted = std::clamp(0.4f * ahead, 1.0f, cruise);
  const float v = vc->speed();
  Hand::Pedal p = Hand::Pedal::None;
  if (v < wanted - 0.4f) p = Hand::Pedal::Race;
  else if (v > wanted + 0.8f) p = Hand::Pedal::Reverse;  // the brake while rolling forwards
  if (!hand_.pedal(w, p)) fail(hand_.error());
}

}  // namespace farm::drivers
