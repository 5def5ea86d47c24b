/*
 * Starts a waypoint route as soon as its vehicle does, and can switch the main camera from vehicle
 * view to follow view.
 */
#include "missions/route_without_trailer.h"

#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/vehicles/vehicles.h"
#include "missions/way_point_change.h"

namespace farm::game {

void RouteWithoutTrailer::start() {
  // The waypoints are shown before the route is enabled, as the route's own start colours the
  // first one and aims the arrow at it.
  waypoints->setActive(true);
  route->setEnabled(true);
  if (!followCamera) return;
  GameObject* cam = world().find("Main Camera");
  if (!cam) throw SceneFault("\"Main Camera\"");
  // A missing camera object is a fault, but a camera lacking either view component just skips that
  // switch.
  if (auto* follow = cam->getComponent<SmoothFollowCamera>()) follow->setEnabled(true);
  if (auto* vehicleCam = cam->getComponent<VehicleCameraController>()) vehicleCam->setEnabled(false);
}

void registerRouteWithoutTrailerTypes(Registry& r) {
  r.add<RouteWithoutTrailer, Behaviour>("RouteWithoutTrailer")
      .field("waypoints", &RouteWithoutTrailer::waypoints)
      .required()
      .field("route", &RouteWithoutTrailer::route)
      .required()
      .field("followCamera", &RouteWithoutTrailer::followCamera);
}

}  // namespace farm::game
