#include "drivers/crossing_watch.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "traffic/signals.h"

namespace farm::drivers {
namespace {

// How far the vehicle's colliders reach ahead of its origin.
float frontReach(const Transform& vehicle) {
  // Never less than 1 m, even with no solid collider.
  float reach = 1;
  for (BoxCollider* b : vehicle.gameObject().getComponentsInChildren<BoxCollider>()) {
    if (b->isTrigger()) continue;
    const Vec3 local = vehicle.inverseTransformPoint(b->transform().position());
    reach = std::max(reach, local.z + 0.5f * b->size().z * b->transform().lossyScale().z);
  }
  return reach;
}

}  // namespace

bool CrossingWatch::greenLasts(const World& w, float gap) const {
  if (!knowsCycle || goOnRed) return false;
  constexpr double kCycle = game::kRedTime + game::kYellowTime + game::kGreenTime;
  const double left = kCycle - std::fmod(w.time().timeSinceLevelLoadAsDouble(), kCycle);
  // In at a walking start with time to spare: the light's own timer may be a frame off.
  return left < game::kGreenTime && left > gap / kEntrySpeed + kEntrySpare;
}

std::optional<float> CrossingWatch::limit(World& w, const Transform& vehicle) {
  const game::PassCheck* best = nullptr;
  float bestGap = lookAhead;
  for (Behaviour* b : w.behaviours()) {
    auto* check = dynamic_cast<game::PassCheck*>(b);
    if (!check || !check->isActiveAndEnabled()) continue;
    const auto* box = check->getComponent<BoxCollider>();
    if (!box) continue;
    const Transform& t = check->transform();
    const Vec3 at = t.inverseTransformPoint(vehicle.position());
    const Vec3 dir = t.inverseTransformDirection(vehicle.forward());
    const Vec3 half = 0.5f * box->size();
    if (std::abs(at.x) > half.x + 1 || std::abs(dir.z) < 0.5f) continue;  // not on this road's way
    const float sense = dir.z > 0 ? 1.0f : -1.0f;
    const float gap = -sense * at.z - half.z - frontReach(vehicle);  // front to the volume
    if (gap < -0.5f || gap >= bestGap) continue;                     // in it already, past it, or farther
    best = check;
    bestGap = gap;
  }
  if (!best) {
    crossing_ = {};
    sawStop_ = false;
    return std::nullopt;
  }
  if (best->id() != crossing_) crossing_ = best->id(), sawStop_ = false;
  // The post's light: the crossing's SignalController.
  const game::SignalController* light = nullptr;
  if (const Transform* parent = best->transform().parent())
    light = parent->gameObject().getComponentInChildren<game::SignalController>();
  const bool green = light ? light->isGreenNow() : best->isGreenNow();
  if (goOnRed ? !green : green && (sawStop_ || goOnAnyGreen || greenLasts(w, bestGap))) return std::nullopt;
  if (!green) sawStop_ = true;
  const float room = bestGap - margin;
  return room < 0.3f ? 0.0f : std::clamp(0.5f * room, 0.0f, 12.0f);
}

}  // namespace farm::drivers
