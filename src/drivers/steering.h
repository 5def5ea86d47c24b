// How the scripted drivers read the way, on the ground plane (y left out): distances,
// bearings, where a vehicle stands along a polyline, and the pursuit rule they steer by
// (the steer of the circle through a point ahead, tangent to the heading).
// Units: metres, degrees (bearings positive to the right). Reads only.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace farm {
class VehicleController;
}

namespace farm::drivers {

inline constexpr float kRadToDeg = 57.295776f;

float flatDistance(Vec3 a, Vec3 b);
// The target's bearing from the heading of `t`, positive to the right.
float bearing(const Transform& t, Vec3 target);
// Where on segment a-b the point projects, 0..1 unclamped (1 for a segment of no length).
float along(Vec3 a, Vec3 b, Vec3 p);

// The point `ahead` metres on along `path` from where `at` projects onto its segment `seg`;
// `beyond` when the path ends sooner.
Vec3 pointAlong(const std::vector<Vec3>& path, size_t seg, Vec3 at, float ahead, Vec3 beyond);

// Whether `p` is in the picture of the camera drawn on top (in front of it and inside its
// frame), as a player would see it; false when no camera is on.
bool onScreen(World& w, Vec3 p);

// The steering wheel's turn (its own degrees, kMaxTurn at full lock) that puts the vehicle
// on the circle through `carrot` tangent to its heading, for a wheelbase; `minLook` keeps a
// carrot close by from asking for more than a point that far would.
float pursuitTurn(const Transform& t, const VehicleController& vc, Vec3 carrot, float wheelbase, float minLook);

}  // namespace farm::drivers
