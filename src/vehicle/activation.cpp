/*
 * Brings the player's stored vehicle into play when the level starts: it reads the choice,
 * switches on the vehicle and, for 0 to 3, its trailer, passes it the controls and points a camera
 * on the main camera object at it. start() validates the number and activeVehicle() does the work,
 * with one branch per camera arrangement. The arrangements differ in which follow component they
 * use and in whether distance and height are overwritten.
 */
#include "vehicle/activation.h"

#include <string>

#include "engine/cameras/cameras.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "level/progress_store.h"
#include "level/scene_camera.h"
#include "vehicle/camera_views.h"

namespace farm::game {

namespace {

GameObject& entry(const std::vector<Ref<GameObject>>& list, const char* name, int i) {
  // The label is built up front because a short list and an empty entry raise the same fault, for
  // example "vehicles[4]".
  const std::string label = std::string(name) + "[" + std::to_string(i) + "]";
  if (i < 0 || static_cast<size_t>(i) >= list.size()) throw SceneFault(label);
  if (GameObject* o = list[static_cast<size_t>(i)].get()) return *o;
  throw SceneFault(label);
}

VehicleCameraController& vehicleCamera(World& w) {
  return onSceneMainCamera<VehicleCameraController>(w, "VehicleCameraController");
}

SmoothFollowCamera& smoothFollow(World& w) { return onSceneMainCamera<SmoothFollowCamera>(w, "SmoothFollowCamera"); }

void follow(SmoothFollowCamera& cam, Transform& target, float distance, float height) {
  cam.setTarget(&target);
  cam.distance = distance;
  cam.height = height;
}

// The scene's own follow settings stay; only the target moves to the chosen vehicle, on
// whichever follow camera the scene has switched on.
void retargetEnabledCamera(World& w, Transform& vehicle) {
  GameObject& o = sceneMainCamera(w);
  // Each follow component is tested separately, and a disabled one keeps its old target. If
  // neither is enabled, nothing is retargeted.
  if (auto* c = o.getComponent<VehicleCameraController>(); c && c->enabled()) c->target = Ref<Transform>(&vehicle);
  if (auto* c = o.getComponent<SmoothFollowCamera>(); c && c->enabled()) c->setTarget(&vehicle);
}

}  // namespace

void ActiveCarSeleced::start() {
  // Without a stored choice the default of 0 selects the first vehicle.
  int carNo = ProgressStore(world()).getInt(keys::myCar, 0);
  // A choice no shop can make (a damaged or hand-edited store) would leave nothing to drive
  // and the level could only time out; the free vehicle is always there.
  if (carNo < 0 || carNo > 5) {
    Log::warning("progress store key \"myCar\" holds " + std::to_string(carNo) + ", which is no vehicle; driving vehicle 0");
    carNo = 0;
  }
  activeVehicle(carNo);
}

// Also registered as a method that can be called by name, and such a call skips the range check in
// start(). Since nothing is switched off here, a second call with another number would leave both
// vehicles active.
void ActiveCarSeleced::activeVehicle(int carNo) {
  World& w = world();
  switch (carNo) {
    case 0:
    case 1:
    case 2: {
      GameObject& car = entry(vehicles, "vehicles", carNo);
      car.setActive(true);
      entry(trailers, "trailers", carNo).setActive(true);
      // handControlsTo() does two jobs: it connects the buttons and lights to the car and returns
      // the transform the camera should follow.
      retargetEnabledCamera(w, handControlsTo(car));
      break;
    }
    case 3: {
      GameObject& car = entry(vehicles, "vehicles", 3);
      car.setActive(true);
      entry(trailers, "trailers", 3).setActive(true);
      VehicleCameraController& cam = vehicleCamera(w);
      // Unlike vehicles 0 to 2, this one always uses VehicleCameraController, enabled or not, and
      // replaces the scene's distance and height.
      cam.target = Ref<Transform>(&handControlsTo(car));
      cam.followDistance = 13;
      cam.followHeight = 7;
      break;
    }
    case 4:
      entry(vehicles, "vehicles", 4).setActive(true);
      // The returned follow target is ignored on purpose of the next line, which aims at the
      // vehiclePivots entry; the call is still needed for the buttons and lights.
      handControlsTo(entry(vehicles, "vehicles", 4));
      follow(smoothFollow(w), entry(vehiclePivots, "vehiclePivots", 4).transform(), 11, 6);
      break;
    case 5:
      entry(vehicles, "vehicles", 5).setActive(true);
      handControlsTo(entry(vehicles, "vehicles", 5));
      follow(smoothFollow(w), entry(vehiclePivots, "vehiclePivots", 5).transform(), 9.5f, 5);
      break;
    // start() only passes 0 to 5, so this is reached by a direct call alone. It activates no
    // vehicle and follows this behaviour's own object.
    default: follow(smoothFollow(w), transform(), 9.5f, 5); break;
  }
}

void registerActivationTypes(Registry& r) {
  r.add<ActiveCarSeleced, Behaviour>("ActiveCarSeleced")
      .field("vehicles", &ActiveCarSeleced::vehicles)
      .field("vehiclePivots", &ActiveCarSeleced::vehiclePivots)
      .field("trailers", &ActiveCarSeleced::trailers)
      .method("activeVehicle", &ActiveCarSeleced::activeVehicle);
}

}  // namespace farm::game
