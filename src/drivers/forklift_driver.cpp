#include "drivers/forklift_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drivers/steering.h"
#include "engine/physics/wheel.h"
#include "engine/ui/script_player.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "missions/forklift.h"
#include "vehicle/rotation.h"

namespace farm::drivers {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kWheelbase = 1.6f;
constexpr float kTurnRadius = 2.4f;  // the tightest swing between pallet and trolley
constexpr float kOvershoot = 0.7f;
constexpr float kNoviceOvershoot = 1.4f;
// Frames a lifted bale takes to come to rest on the forks (they rise a step a frame and it
// follows a little behind).
constexpr int kSettle = 10;
const char* const kUp = "Canvas/Controls/Forklift/LiftUp";
const char* const kDown = "Canvas/Controls/Forklift/LiftDown";

using game::GameController;

// On from `from` (heading along `dir`), a quarter turn as tight as it goes onto the line
// along `to` through `target`, then straight along it to `target`: the run-in to a pallet
// or a place. Turning early leaves the longest straight to settle on the line.
std::vector<Vec3> quarterTurn(Vec3 from, Vec3 dir, Vec3 to, Vec3 target, float overshoot = kOvershoot) {
  const float r = kTurnRadius;
  // Pursuit swings a little past the line out of a turn: the arc lands that much short.
  const float on = std::max((target.x - from.x) * dir.x + (target.z - from.z) * dir.z - r - overshoot, 0.0f);
  const Vec3 start = from + dir * on;
  std::vector<Vec3> pts;
  if (on > 0.5f) pts.push_back(start);
  for (int s = 1; s <= 3; ++s) {
    const float a = kPi * static_cast<float>(s) / 6;
    pts.push_back(start + dir * (r * std::sin(a)) + to * (r * (1 - std::cos(a))));
  }
  pts.push_back(target);
  return pts;
}

}  // namespace

void ForkliftDriver::plan(World& w, GameObject& vehicle) {
  for (const char* tag : {"silage", "lift"})
    for (GameObject* o : w.findAllWithTag(tag))
      if (auto* l = o->getComponent<game::Loaded>()) bales_.push_back({o, o->transform().position(), l->pos});
  // West to east, as the slots on the trolley run.
  std::sort(bales_.begin(), bales_.end(), [](const Bale& a, const Bale& b) { return a.pallet.x < b.pallet.x; });
  if (bales_.empty()) return fail("no bales to lift");
  const Bale& b = bales_.front();
  const Vec3 at = vehicle.transform().position();
  const float runIn = b.pallet.z + reach;
  startLeg(vehicle, {at, {b.pallet.x, 0, std::min(runIn + 3.0f, at.z)}, {b.pallet.x, 0, runIn}});
}

void ForkliftDriver::startLeg(GameObject& vehicle, std::vector<Vec3> points) {
  leg_ = std::move(points);
  leg_.insert(leg_.begin(), vehicle.transform().position());
  seg_ = 0;
}

void ForkliftDriver::stopHere(World& w, const VehicleController& vc) {
  // On the pedals: the one against the roll brakes it (no handbrake, which a whole-game run
  // can leave held once a level's fingers are lost).
  const float v = eye_.speed(w, vc.speed());
  const float floor = reflexes_ ? kNoviceBrakeFloor : 0.08f;
  hand_.pedal(w, v > floor ? Hand::Pedal::Reverse : v < -floor ? Hand::Pedal::Race : Hand::Pedal::None);
  // Slower than that a late foot on the pedal would drive the other way: the handbrake holds.
  if (reflexes_) hand_.handbrake(w, std::abs(v) <= floor);
}

void ForkliftDriver::playAsNovice(Reflexes& r) {
  hand_.useReflexes(r);
  eye_.use(r);
  turnEye_.use(r);
  reflexes_ = &r;
  // Gentler, so a late foot does not overshoot the speed it wants.
  cruise = 3.2f;
  // A load slides off the forks when a late foot jerks the speed about: with one, slower,
  // and slowing by letting go only.
  loadedCruise = 1.8f;
  loadedBack = 1.2f;
  creep = 1.2f;
}

void ForkliftDriver::liftTo(World& w, game::Lift& lift, float height, bool down) {
  const float error = height - lift.height();
  const bool up = error > 0;
  std::string want = std::abs(error) < game::Lift::kStep ? "" : (up ? kUp : kDown);
  // Late hands overshoot: a load carried a little high or low is as good, so a new player
  // lets go once past the mark and does not chase it back.
  if (reflexes_ && !held_.empty() && want != held_) want = "";
  if (reflexes_ && !down && held_.empty() && error < 0 && error > -kNoviceLiftSlack && height > game::Lift::kBottom) want = "";
  if (want == held_) return;
  held_ = want;
  if (!hand_.hold(w, want)) fail(hand_.error());
}

bool ForkliftDriver::follow(World& w, GameObject& vehicle, bool creepAtEnd, float top) {
  auto& vc = *vehicle.getComponent<VehicleController>();
  auto& wheel = *vehicle.getComponent<game::Rotation>();
  const Transform& t = vehicle.transform();
  const Vec3 at = t.position();
  while (seg_ + 2 < leg_.size() && along(leg_[seg_], leg_[seg_ + 1], at) >= 1) ++seg_;
  if (seg_ + 2 == leg_.size() && along(leg_[seg_], leg_[seg_ + 1], at) >= 1) return true;
  const float v = eye_.speed(w, vc.speed());
  // A late hand steers for a point farther on, or it swings past the line each way.
  const float ahead =
      reflexes_ ? std::clamp(2.0f + 0.8f * std::abs(v), 2.5f, 4.5f) : std::clamp(1.0f + 0.5f * std::abs(v), 1.6f, 3.0f);
  // Past the leg's end the carrot runs on along its last segment, so the run-in ends straight.
  const Vec3 last = leg_[leg_.size() - 2];
  const Vec3 beyond = leg_.back() + (leg_.back() - last) * (ahead / std::max(flatDistance(leg_.back(), last), 1e-3f));
  Vec3 carrot = pointAlong(leg_, seg_, at, ahead, beyond);
  if (reflexes_) {
    // Steer for where the forklift will be when the hand acts: the point seen from there,
    // moved on and turned as fast as it is seen to move and turn.
    const Vec3 f = t.forward();
    const float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    heading_ += std::remainder(yaw - lastYaw_, 360.0f);
    lastYaw_ = yaw;
    const float turn = (turnEye_.speed(w, heading_) - heading_) / kRadToDeg;
    const float lat = static_cast<float>(reflexes_->lateness());
    const Vec3 d = carrot - (at + Vec3(f.x, 0, f.z) * (vc.speed() * lat));
    const float c = std::cos(turn), s = std::sin(turn);  // turned back by the turn to come
    carrot = at + Vec3(d.x * c - d.z * s, 0, d.x * s + d.z * c);
  }
  const float alpha = bearing(t, carrot);
  hand_.steer(w, wheel, pursuitTurn(t, vc, carrot, kWheelbase, 2.0f));
  hand_.handbrake(w, false);
  const float toEnd = flatDistance(at, leg_.back());
  const float off = std::min(std::abs(alpha), 70.0f) / 70.0f;
  float wanted = top - (top - creep) * off;
  // Slowing as it nears the end; a sure foot leaves it later. Against the engine's drag a
  // gentler slowing costs seconds a leg, and came onto the last pallet turned enough for a
  // fork tip to catch its runner.
  if (creepAtEnd) wanted = std::min(wanted, std::max(0.9f, reflexes_ ? toEnd : 2.5f * std::sqrt(toEnd)));
  // The engine holds the forklift back hard once the pedal is up, so the pedal stays down
  // until the speed is nearly there.
  Hand::Pedal p = Hand::Pedal::None;
  const float brakeAbove = reflexes_ ? 1.2f : creepAtEnd ? 0.25f : 0.6f;
  if (v < wanted - 0.1f) p = Hand::Pedal::Race;
  else if (v > wanted + brakeAbove && v > (reflexes_ ? kNoviceBrakeFloor : 0.3f) && !(reflexes_ && top <= loadedCruise))
    p = Hand::Pedal::Reverse;  // brakes while rolling forwards
  if (!hand_.pedal(w, p)) fail(hand_.error());
  return false;
}

bool ForkliftDriver::backUp(World& w, GameObject& vehicle, float top, float distance, float turn) {
  auto& vc = *vehicle.getComponent<VehicleController>();
  hand_.handbrake(w, false);
  hand_.steer(w, *vehicle.getComponent<game::Rotation>(), turn);
  const float gone = flatDistance(vehicle.transform().position(), backFrom_);
  if (gone >= distance) {
    if (reflexes_) {
      // A late foot on the other pedal would drive it back in: foot off, handbrake on.
      hand_.pedal(w, Hand::Pedal::None);
      hand_.handbrake(w, true);
      return std::abs(vc.speed()) < 0.3f;
    }
    // Forward on the pedal brakes a backing vehicle.
    if (eye_.speed(w, vc.speed()) < -(reflexes_ ? kNoviceBrakeFloor : 0.3f)) hand_.pedal(w, Hand::Pedal::Race);
    else return true;
    return false;
  }
  const float wanted = -std::min(top, 0.8f + (distance - gone));
  const float v = eye_.speed(w, vc.speed());
  hand_.pedal(w, v > wanted ? Hand::Pedal::Reverse : Hand::Pedal::None);
  return false;
}

void ForkliftDriver::startSwing(GameObject& vehicle, Vec3 target) {
  // The nose swings towards the side the target lies on (the tail away from it), so the
  // quarter turn forward that follows is at least as wide as the tightest.
  const Vec3 at = vehicle.transform().position();
  swingTo_ = {target.x >= at.x - 0.3f ? 1.0f : -1.0f, 0, 0};
  swingTurn_ = 0;
}

bool ForkliftDriver::swing(World& w, GameObject& vehicle, float top) {
  auto& vc = *vehicle.getComponent<VehicleController>();
  const Transform& t = vehicle.transform();
  if (swingTurn_ == 0) {
    // Backing, the wheel that turns it left going forwards swings its nose right.
    const Vec3 f = t.forward();
    const Vec3 right{f.z, 0, -f.x};
    const float side = right.x * swingTo_.x > 0 ? 1.0f : -1.0f;
    const float wanted = pursuitTurn(t, vc, t.position() + f * 0.5f - right * (5 * side), kWheelbase, 2.0f);
    swingTurn_ = std::copysign(game::Rotation::kMaxTurn, wanted);
  }
  const Vec3 f = t.forward();
  const float n = std::max(std::hypot(f.x, f.z), 1e-3f);
  const float off = std::acos(std::clamp((f.x * swingTo_.x + f.z * swingTo_.z) / n, -1.0f, 1.0f)) * kRadToDeg;
  // Given up short of square: the wheel takes a while to unwind, which brings the rest.
  const float lead = reflexes_ ? noviceSwingLead : swingLead;
  if (off > lead) {
    hand_.handbrake(w, false);
    hand_.steer(w, *vehicle.getComponent<game::Rotation>(), swingTurn_);
    // At full lock it never runs away: a new player holds the pedal down, not taps it.
    const float v = eye_.speed(w, vc.speed());
    if (!hand_.pedal(w, v > -top ? Hand::Pedal::Reverse : Hand::Pedal::None)) fail(hand_.error());
    return false;
  }
  hand_.steer(w, *vehicle.getComponent<game::Rotation>(), 0);
  const float v = eye_.speed(w, vc.speed());
  if (v < -(reflexes_ ? kNoviceBrakeFloor : 0.3f)) {
    hand_.pedal(w, Hand::Pedal::Race);
    return false;
  }
  return true;
}

void ForkliftDriver::ended(World& w) {
  hand_.letGo(w);
  held_.clear();  // the hand let go of it
}

void ForkliftDriver::play(World& w) {
  if (!GameController::isstarted) return;
  GameObject* vehicle = w.findWithTag("Player");
  if (!vehicle) return;
  auto* lift = vehicle->getComponent<game::Lift>();
  if (!vehicle->getComponent<VehicleController>() || !vehicle->getComponent<game::Rotation>() || !lift)
    return fail(vehicle->path() + " is no forklift");
  if (!planned_) {
    planned_ = true;
    plan(w, *vehicle);
    if (stopped()) return;
  }
  if (phase_ == Phase::Done) return stopHere(w, *vehicle->getComponent<VehicleController>());
  // The wheel on a phone takes the end of another finger's touch at its own touch's index
  // for its own and springs back from then on, finger or not: a fresh grip undoes that.
  if (auto* wheel = vehicle->getComponent<game::Rotation>(); wheel->isMouseUp && hand_.onWheel()) hand_.regrip(w);
  switch (phase_) {
    case Phase::ToPallet: return toPallet(w, *vehicle, *lift);
    case Phase::Realign: return realign(w, *vehicle);
    case Phase::Lifting: return lifting(w, *vehicle, *lift);
    case Phase::BackFromPallet: return backFromPallet(w, *vehicle, *lift);
    case Phase::SwingFromPallet: return swingFromPallet(w, *vehicle, *lift);
    case Phase::ToTrolley: return toTrolley(w, *vehicle, *lift);
    case Phase::RealignTrolley: return realignTrolley(w, *vehicle);
    case Phase::Lowering: return lowering(w, *vehicle, *lift);
    case Phase::BackFromTrolley: return backFromTrolley(w, *vehicle, *lift);
    case Phase::SwingFromTrolley: return swingFromTrolley(w, *vehicle);
    case Phase::Done: return;
  }
}

void ForkliftDriver::toPallet(World& w, GameObject& vehicle, game::Lift& lift) {
  const Bale& b = bales_[bale_];
  auto& vc = *vehicle.getComponent<VehicleController>();
  const bool there = follow(w, vehicle, true, cruise);
  // Jammed on a runner, or there with the forks off the middle (the bale would ride
  // askew and slide off): back out and go again, straight.
  stuck_ = std::abs(vc.speed()) < 0.05f && seg_ + 2 == leg_.size() ? stuck_ + 1 : 0;
  if (!there && stuck_ < 40) return;
  stopHere(w, vc);
  const Vec3 in = leg_.back() - leg_[leg_.size() - 2];
  const float len = std::max(flatDistance(leg_.back(), leg_[leg_.size() - 2]), 1e-3f);
  const Vec3 d{in.x / len, 0, in.z / len};
  const Vec3 carriage = lift.forks->transform().position() - b.pallet;
  const float off = std::abs(carriage.x * d.z - carriage.z * d.x);
  const Vec3 f = vehicle.transform().forward();
  const float skew = std::abs(std::atan2(f.x * d.z - f.z * d.x, f.x * d.x + f.z * d.z)) * kRadToDeg;
  stuck_ = 0;
  if (!there || off > (reflexes_ ? kNovicePalletSlack : slack) || skew > (reflexes_ ? kNovicePalletSkew : skewSlack)) {
    backFrom_ = vehicle.transform().position();
    phase_ = Phase::Realign;
  } else {
    phase_ = Phase::Lifting;
  }
}

void ForkliftDriver::realign(World& w, GameObject& vehicle) {
  // A late hand needs a longer straight to settle on the line.
  if (!backUp(w, vehicle, cruise, reflexes_ ? 5.0f : 3.0f)) return;
  const Bale& b = bales_[bale_];
  const float runIn = b.pallet.z + reach;
  startLeg(vehicle, {{b.pallet.x, 0, runIn + (reflexes_ ? 3.5f : 2.0f)}, {b.pallet.x, 0, runIn}});
  phase_ = Phase::ToPallet;
}

void ForkliftDriver::lifting(World& w, GameObject& vehicle, game::Lift& lift) {
  stopHere(w, *vehicle.getComponent<VehicleController>());
  liftTo(w, lift, carry);
  if (held_.empty() && ++settle_ > kSettle) {
    settle_ = 0;
    seated_ = seat(vehicle, lift);
    backFrom_ = vehicle.transform().position();
    gentle_ = 0;
    phase_ = Phase::BackFromPallet;
  }
}

float ForkliftDriver::gently(GameObject& vehicle, game::Lift& lift, float top) {
  const float dv = kLoadedAccel * static_cast<float>(frameSeconds());
  // A load seen sliding out towards the tips lags behind: the foot eases off (a slower
  // backing pushes it back against the backrest) until it sits still again.
  if (seat(vehicle, lift) > seated_ + kSlide) gentle_ = std::max(gentle_ - 2 * dv, 0.5f);
  else gentle_ += dv;
  return std::min(top, gentle_);
}

float ForkliftDriver::seat(GameObject& vehicle, game::Lift& lift) const {
  const Transform& t = vehicle.transform();
  const Vec3 d = bales_[bale_].object->transform().position() - lift.forks->transform().position();
  const Vec3 f = t.forward();
  return d.x * f.x + d.z * f.z;
}

bool ForkliftDriver::loadLost(World& w, GameObject& vehicle, game::Lift& lift) {
  const Vec3 at = bales_[bale_].object->transform().position();
  const Vec3 forks = lift.forks->transform().position();
  if (at.y > forks.y && flatDistance(at, forks) < 2.5f) return false;
  char where[64];
  std::snprintf(where, sizeof where, " is off the forks, at %.1f, %.1f", at.x, at.z);
  fail(bales_[bale_].object->path() + where);
  stopHere(w, *vehicle.getComponent<VehicleController>());
  return true;
}

void ForkliftDriver::backFromPallet(World& w, GameObject& vehicle, game::Lift& lift) {
  // Gently: a load jerked backwards slides off the tips. Straight until the load is
  // clear of the next bale, then round.
  // The load goes up to clear the trolley on the way back, while the wheel is straight.
  liftTo(w, lift, over);
  if (loadLost(w, vehicle, lift)) return;
  if (!backUp(w, vehicle, gently(vehicle, lift, loadedBack), backOff) || !held_.empty()) return;
  gentle_ = 0;
  startSwing(vehicle, bales_[bale_].slot);
  phase_ = Phase::SwingFromPallet;
}

void ForkliftDriver::swingFromPallet(World& w, GameObject& vehicle, game::Lift& lift) {
  const Vec3 at = vehicle.transform().position();
  if (loadLost(w, vehicle, lift)) return;
  if (!swing(w, vehicle, gently(vehicle, lift, loadedBack))) return;
  const Bale& b = bales_[bale_];
  startLeg(vehicle, quarterTurn(at, swingTo_, {0, 0, 1}, {b.slot.x, 0, b.slot.z - loadReach(vehicle)}));
  phase_ = Phase::ToTrolley;
}

void ForkliftDriver::toTrolley(World& w, GameObject& vehicle, game::Lift& lift) {
  if (!follow(w, vehicle, true, loadedCruise)) return;
  auto& vc = *vehicle.getComponent<VehicleController>();
  stopHere(w, vc);
  // Wide of the place the load would miss its bolsters: back off and come in again. The
  // load is placed as soon as it touches one, so a new player lowers it once it is over
  // the trolley's end of its place.
  const Vec3 carriage = lift.forks->transform().position();
  if (std::abs(carriage.x - bales_[bale_].slot.x) > (reflexes_ ? kNoviceTrolleySlack : 0.4f)) {
    backFrom_ = vehicle.transform().position();
    phase_ = Phase::RealignTrolley;
  } else if (std::abs(vc.speed()) < 0.15f) {
    phase_ = Phase::Lowering;
  }
}

float ForkliftDriver::loadReach(GameObject& vehicle) const {
  if (!reflexes_) return reach;
  // A new player puts the load over its place where it is seen on the forks.
  const Transform& t = vehicle.transform();
  const Vec3 d = bales_[bale_].object->transform().position() - t.position();
  const Vec3 f = t.forward();
  return std::clamp(d.x * f.x + d.z * f.z, reach - 0.3f, reach + 0.8f);
}

void ForkliftDriver::realignTrolley(World& w, GameObject& vehicle) {
  if (!backUp(w, vehicle, loadedBack, 3.5f)) return;
  const Bale& b = bales_[bale_];
  const float runIn = b.slot.z - loadReach(vehicle);
  startLeg(vehicle, {{b.slot.x, 0, runIn - 2}, {b.slot.x, 0, runIn}});
  phase_ = Phase::ToTrolley;
}

void ForkliftDriver::lowering(World& w, GameObject& vehicle, game::Lift& lift) {
  stopHere(w, *vehicle.getComponent<VehicleController>());
  // A late let-go lowers the forks a good way on: a new player stops short of the deck,
  // where forks let down on a bolster would lever the machine up.
  const float lowest = reflexes_ ? kNoviceLowest : game::Lift::kBottom;
  if (!bales_[bale_].object->compareTag("loaded") && lift.height() > lowest + game::Lift::kStep) {
    liftTo(w, lift, lowest, true);
    return;
  }
  liftTo(w, lift, lift.height());
  if (held_.empty()) {
    backFrom_ = vehicle.transform().position();
    phase_ = Phase::BackFromTrolley;
  }
}

void ForkliftDriver::backFromTrolley(World& w, GameObject& vehicle, game::Lift& lift) {
  // Forks down to the pallets' height while backing straight; a late hand leaves them
  // where they stopped until they are out from under the load: a press to set them
  // would come late, overshoot and lift it again, or catch them on the trolley. A late
  // let-go lowers them into the deck: stuck there, it raises them clear (the placed load
  // stays put).
  const Vec3 at = vehicle.transform().position();
  // Pushing back without going: the forks sit on the trolley.
  const bool standing = std::abs(vehicle.getComponent<VehicleController>()->speed()) < 0.05f;
  forksStuck_ = standing && flatDistance(at, backFrom_) < trolleyBackOff ? forksStuck_ + 1 : 0;
  if (reflexes_ && forksStuck_ > 20) freeing_ = true;
  if (freeing_ && flatDistance(at, backFrom_) > 0.6f) freeing_ = false;
  if (freeing_) liftTo(w, lift, over);
  else if (!reflexes_ || flatDistance(at, backFrom_) > 1.5f) liftTo(w, lift, game::Lift::kBottom);
  else liftTo(w, lift, lift.height());
  if (!backUp(w, vehicle, cruise * 0.7f, trolleyBackOff) || !held_.empty()) return;
  if (++bale_ == bales_.size()) {
    phase_ = Phase::Done;
    return;
  }
  startSwing(vehicle, bales_[bale_].pallet);
  phase_ = Phase::SwingFromTrolley;
}

void ForkliftDriver::swingFromTrolley(World& w, GameObject& vehicle) {
  const Vec3 at = vehicle.transform().position();
  if (!swing(w, vehicle, cruise * 0.7f)) return;
  const Bale& next = bales_[bale_];
  // A late hand swings on past the line out of the turn: it turns in earlier.
  startLeg(vehicle, quarterTurn(at, swingTo_, {0, 0, -1}, {next.pallet.x, 0, next.pallet.z + reach},
                                reflexes_ ? kNoviceOvershoot : kOvershoot));
  phase_ = Phase::ToPallet;
}

}  // namespace farm::drivers
