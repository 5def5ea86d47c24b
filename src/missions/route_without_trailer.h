// The trailer route for a vehicle that tows nothing (the truck and the loader): with no
// hitch to start it, `RouteWithoutTrailer` on the vehicle starts the route itself when the
// vehicle is activated. At its start it shows the object holding the waypoints, enables the
// vehicle's `WayPointChange` and hands the view from the vehicle camera to the smooth-follow
// camera, which the activation has aimed at the vehicle's pivot. A rig that comes hitched
// from the scene (the animal loading) starts its route the same way, from the guidance
// arrow's appearance, and keeps the vehicle camera (`followCamera` off).
// Must not touch: the route's own state and the hitch (the vehicle has none).
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

class WayPointChange;

class RouteWithoutTrailer final : public Behaviour {
 public:
  Ref<GameObject> waypoints;  // the parent of the waypoint boxes, hidden in the scene
  Ref<WayPointChange> route;  // on this vehicle, disabled in the scene
  bool followCamera = true;   // hand the view to the smooth-follow camera

  void start() override;
};

void registerRouteWithoutTrailerTypes(Registry& r);

}  // namespace farm::game
