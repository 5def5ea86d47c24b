#include "drivers/path_driver.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "drivers/steering.h"
#include "engine/physics/wheel.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "missions/plough.h"
#include "vehicle/rotation.h"

namespace farm::drivers {

namespace {

constexpr float kPi = 3.14159265f;

using game::GameController;

}  // namespace

void PathDriver::playAsNovice(Reflexes& r) {
  hand_.useReflexes(r);
  novice_ = true;
  // A late hand keeps to the line only slower.
  cruise = std::min(cruise, 5.5f);
  corner = std::min(corner, 2.8f);
}

void PathDriver::fail(const std::string& why) {
  LevelDriver::fail(why);
  done_ = true;
}

void PathDriver::paused(World& w) {
  // The buttons forget the fingers under the dialog, so the hand lets go and presses afresh
  // after it (an engine-braked vehicle would stand with the pedal the hand thinks it holds).
  if (!paused_) hand_.letGo(w);
  paused_ = true;
}

void PathDriver::play(World& w) {
  paused_ = false;
  if (!GameController::isstarted) return;
  GameObject* vehicle = w.findWithTag("Player");
  if (!vehicle) return;
  if (!vehicle->getComponent<VehicleController>() || !vehicle->getComponent<game::Rotation>())
    return fail(vehicle->path() + " has no vehicle controller or steering wheel");
  if (!planned_) {
    planned_ = true;
    path_ = plan(w, *vehicle);
    path_.insert(path_.begin(), vehicle->transform().position());
    if (path_.size() < 2) return fail("nothing to drive to");
  }
  if (done_ && novice_ && replans_ < kReplans) {
    // What is left of the work shows on the ground: a new player goes back for it, first
    // backing towards it when it lies behind.
    std::vector<Vec3> more = plan(w, *vehicle);
    if (!more.empty()) {
      ++replans_;
      path_ = std::move(more);
      path_.insert(path_.begin(), vehicle->transform().position());
      seg_ = 0;
      done_ = false;
      if (std::abs(bearing(vehicle->transform(), path_[1])) > 90) {
        backFrom_ = vehicle->transform().position();
        backing_ = true;
      }
    }
  }
  if (done_) return atEnd(w, *vehicle);
  if (backing_) {
    auto& wheel = *vehicle->getComponent<game::Rotation>();
    const float v = vehicle->getComponent<VehicleController>()->speed();
    hand_.steer(w, wheel, 0);
    hand_.handbrake(w, false);
    // Back down the field until the way in lies ahead, far enough to line up on it.
    const Transform& t = vehicle->transform();
    const bool ahead = std::abs(bearing(t, path_[1])) < 30 && flatDistance(t.position(), path_[1]) > 8;
    if (!ahead && flatDistance(t.position(), backFrom_) < kBackUp) {
      hand_.pedal(w, v > -2 ? Hand::Pedal::Reverse : Hand::Pedal::None);
      return;
    }
    if (v < -0.3f) {
      hand_.pedal(w, Hand::Pedal::Race);  // forward on the pedal brakes a backing vehicle
      return;
    }
    backing_ = false;
    path_.front() = vehicle->transform().position();
  }
  follow(w, *vehicle);
}

void PathDriver::atEnd(World& w, GameObject& vehicle) {
  hand_.pedal(w, Hand::Pedal::None);
  hand_.handbrake(w, true);
  hand_.steer(w, *vehicle.getComponent<game::Rotation>(), 0);
}

void PathDriver::follow(World& w, GameObject& vehicle) {
  auto& vc = *vehicle.getComponent<VehicleController>();
  auto& wheel = *vehicle.getComponent<game::Rotation>();
  const Transform& t = vehicle.transform();
  const Vec3 at = t.position();
  while (seg_ + 2 < path_.size() && along(path_[seg_], path_[seg_ + 1], at) >= 1) ++seg_;
  if (seg_ + 2 == path_.size() && along(path_[seg_], path_[seg_ + 1], at) >= 1) {
    done_ = true;
    return atEnd(w, vehicle);
  }
  // The point `ahead` metres on along the path from the vehicle's projection onto it.
  const float v = vc.speed();
  const float ahead = std::clamp(3 + 0.5f * std::abs(v), 4.0f, 8.0f);
  const Vec3 carrot = pointAlong(path_, seg_, at, ahead, path_.back());
  const float alpha = bearing(t, carrot);
  hand_.steer(w, wheel, pursuitTurn(t, vc, carrot, wheelbase, 3.0f));
  hand_.handbrake(w, false);
  const float off = std::min(std::abs(alpha), 30.0f) / 30.0f;
  const float wanted = cruise - (cruise - corner) * off;
  Hand::Pedal p = Hand::Pedal::None;
  if (v < wanted - 0.4f) p = Hand::Pedal::Race;
  else if (v > wanted + 1.0f && v > 0.5f) p = Hand::Pedal::Reverse;  // brakes while rolling forwards
  if (!hand_.pedal(w, p)) fail(hand_.error());
}

std::vector<Vec3> PathDriver::lanes(const std::vector<float>& xs, float zLow, float zHigh, bool north, float before,
                                    float after) {
  std::vector<Vec3> path;
  // Each turn starts past the end far enough for the next lane's run-in too.
  const float turn = std::max(before, after);
  for (size_t k = 0; k < xs.size(); ++k) {
    const float x = xs[k];
    const float zA = north ? zLow - before : zHigh + before;
    const float out = k + 1 < xs.size() ? turn : after;
    const float zB = north ? zHigh + out : zLow - out;
    path.push_back({x, 0, zA});
    path.push_back({x, 0, zB});
    if (k + 1 < xs.size()) {
      // A half circle over to the next lane, on the headland.
      const float nx = xs[k + 1], cx = (x + nx) / 2, r = std::abs(nx - x) / 2;
      for (int s = 1; s < 6; ++s) {
        const float a = kPi * s / 6;
        const float dx = (x < nx ? -1.0f : 1.0f) * r * std::cos(a);
        path.push_back({cx + dx, 0, zB + (north ? 1.0f : -1.0f) * r * std::sin(a)});
      }
    }
    north = !north;
  }
  return path;
}

PloughDriver::PloughDriver() {
  // The field's straights are long and its turns wide: faster than the default on both.
  cruise = 7;
  corner = 3.5f;
}

std::vector<Vec3> PloughDriver::plan(World& w, GameObject& vehicle) {
  // The field as the player sees it: stubble strips side by side.
  std::map<int, int> columns;  // x in decimetres
  float zLow = 1e9f, zHigh = -1e9f;
  for (GameObject* o : w.findAllWithTag("Box")) {
    if (!game::Plough::isPatch(*o)) continue;
    const Vec3 p = o->transform().position();
    ++columns[static_cast<int>(std::lround(p.x * 10))];
    zLow = std::min(zLow, p.z);
    zHigh = std::max(zHigh, p.z);
  }
  std::vector<float> xs;
  for (auto& [x, n] : columns) xs.push_back(x / 10.0f);
  if (xs.empty()) return {};
  // Every other lane across, the rest on the way back: each turn spans two lanes or more.
  std::vector<float> order;
  for (size_t i = 0; i < xs.size(); i += 2) order.push_back(xs[i]);
  for (size_t i = 1; i < xs.size(); i += 2) order.push_back(xs[i]);
  const float from = vehicle.transform().position().z;
  // Past each end far enough for the implement behind the tractor to clear the last strip.
  constexpr float kHalfStrip = 2, kImplementBehind = 5.5f;
  return lanes(order, zLow - kHalfStrip, zHigh + kHalfStrip, std::abs(from - zLow) < std::abs(from - zHigh), 1, kImplementBehind);
}

HarvestDriver::HarvestDriver() {
  cruise = 4.5f;
  corner = 2.5f;
  wheelbase = 3.9f;
}

std::vector<Vec3> HarvestDriver::plan(World& w, GameObject& vehicle) {
  // The crop as the player sees it: strips of rows with bare ground between them.
  std::vector<float> xs;
  float zLow = 1e9f, zHigh = -1e9f;
  for (GameObject* o : w.findAllWithTag("maize")) {
    const Vec3 p = o->transform().position();
    xs.push_back(p.x);
    zLow = std::min(zLow, p.z);
    zHigh = std::max(zHigh, p.z);
  }
  if (xs.empty()) return {};
  std::sort(xs.begin(), xs.end());
  std::vector<float> centres;
  constexpr float kGap = 2;  // wider than between rows
  for (size_t i = 0, first = 0; i < xs.size(); ++i)
    if (i + 1 == xs.size() || xs[i + 1] - xs[i] > kGap) {
      centres.push_back((xs[first] + xs[i]) / 2);
      first = i + 1;
    }
  const float from = vehicle.transform().position().z;
  // The header is ahead of the machine: line up well before the crop, stop soon after it.
  return lanes(centres, zLow, zHigh, std::abs(from - zLow) < std::abs(from - zHigh), 6, 1.5f);
}

}  // namespace farm::drivers
