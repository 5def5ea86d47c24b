/*
 * Plane geometry for the drivers' steering: y is ignored in distances, bearings and projections. A
 * driver places itself on its path with along, pointAlong runs a carrot ahead from there, and
 * pursuitTurn makes that carrot a steering wheel angle through bearing and flatDistance. No state
 * is kept between calls.
 */
#include "drivers/steering.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/wheel.h"
#include "engine/render/render.h"
#include "engine/vehicles/vehicles.h"
#include "vehicle/rotation.h"

namespace farm::drivers {

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

float bearing(const Transform& t, Vec3 target) {
  const Vec3 d = target - t.position();
  const Vec3 f = t.forward(), r = t.right();
  return std::atan2(d.x * r.x + d.z * r.z, d.x * f.x + d.z * f.z) * kRadToDeg;
}

float along(Vec3 a, Vec3 b, Vec3 p) {
  const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
  return len2 < 1e-6f ? 1.0f : ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2;
}

// Only the first segment starts part way. On 10 m segments, from 8 m along with 5 m ahead, 2 m are
// used up and the carrot lands 3 m into the next.
Vec3 pointAlong(const std::vector<Vec3>& path, size_t seg, Vec3 at, float ahead, Vec3 beyond) {
  if (seg + 1 >= path.size()) return beyond;
  float u = std::clamp(along(path[seg], path[seg + 1], at), 0.0f, 1.0f);
  for (size_t i = seg; i + 1 < path.size(); ++i, u = 0) {
    const float len = flatDistance(path[i], path[i + 1]);
    const float left = len * (1 - u);
    if (left >= ahead) return path[i] + (path[i + 1] - path[i]) * (u + ahead / std::max(len, 1e-3f));
    ahead -= left;
  }
  return beyond;
}

bool onScreen(World& w, Vec3 p) {
  const RenderWorld* render = w.get<RenderWorld>();
  if (!render) return false;
  const Camera* shown = nullptr;
  // The last active camera in draw order wins, being drawn over the others.
  for (const Camera* c : render->camerasInDrawOrder())
    if (c->isActiveAndEnabled()) shown = c;
  if (!shown) return false;
  const Vec4 clip = shown->projectionMatrix(w.screen()) * shown->viewMatrix() * Vec4(p, 1);
  return clip.w > 0 && std::abs(clip.x) < clip.w && std::abs(clip.y) < clip.w;
}

float pursuitTurn(const Transform& t, const VehicleController& vc, Vec3 carrot, float wheelbase, float minLook) {
  const float alpha = bearing(t, carrot);
  const float look = std::max(flatDistance(t.position(), carrot), minLook);
  // With wheelbase 2.6, a carrot 30 degrees off at 5 m gives atan(0.52), about 27.5 degrees.
  const float steerAngle = std::atan(2 * wheelbase * std::sin(alpha / kRadToDeg) / look) * kRadToDeg;
  return steerAngle / vc.maxSteerAngle * game::SteeringWheel::kMaxTurn;
}

}  // namespace farm::drivers
