/*
 * Switches between views of the driven vehicle and rewires the view buttons when another vehicle
 * takes over. CameraScript and CameraControl hold references to one vehicle's pivot and inside
 * camera; VehicleViews overwrites those references in every such behaviour of the world.
 * handControlsTo() is the entry point for code that changes vehicles, and it works for vehicles
 * without views as well. The press cycle's own position is not reset by a hand-over.
 */
#include "vehicle/camera_views.h"

#include <string>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "level/game_controller.h"

namespace farm::game {

namespace {

Camera& camera(const std::vector<Ref<Camera>>& cams, size_t i) {
  // A short list and an empty entry end in the same fault. UpdateAngles() advances angles only
  // after its lookups, so a press that faults is not counted and the next one tries the same view
  // again.
  if (i < cams.size())
    if (Camera* c = cams[i].get()) return *c;
  throw SceneFault("totalcameras[" + std::to_string(i) + "]");
}

void heading(Transform& pivot, float degrees) { pivot.setLocalEulerAngles({0, degrees, 0}); }

// The light button switches the level controller's lights: they become the vehicle's own.
void lendLights(GameObject& vehicle) {
  if (GameObject* main = vehicle.world().find("Main Camera"))
    if (auto* level = main->getComponent<GameController>()) level->lendLights(vehicle);
}

}  // namespace

void CameraScript::start() {
  angles = left;
  click = 0;
}

void CameraScript::UpdateAngles() {
  if (!GameController::isstarted) return;
  // The order of views is set by the assignments in these cases, not by the enum's values: left,
  // front, right, inside, standard, then left again. From start, presses 1 to 3 give 90, 180 and
  // 270 degrees, press 4 the inside camera and press 5 the outside one.
  switch (angles) {
    case left:
      heading(*pivot, 90);
      angles = front;
      break;
    case front:
      heading(*pivot, 180);
      angles = right;
      break;
    case right:
      heading(*pivot, 270);
      angles = inside;
      break;
    case inside:
      // The heading is reset while the view moves inside, so the standard case only has to swap
      // cameras to come back to an unturned outside view.
      pivot->setLocalRotation(Quat(1, 0, 0, 0));
      camera(totalcameras, 0).setEnabled(true);
      camera(totalcameras, 1).setEnabled(false);
      angles = standard;
      break;
    case standard:
      camera(totalcameras, 0).setEnabled(false);
      camera(totalcameras, 1).setEnabled(true);
      angles = left;
      break;
  }
  ++click;
}

void CameraControl::changeView() {
  if (!GameController::isstarted || GameController::IsGamePaused) return;
  inner = !inner;
  // Both cameras are set from inner rather than each being flipped, so after a press exactly one
  // is on even if they had drifted out of step.
  innerCam->setEnabled(inner);
  mainCam->setEnabled(!inner);
}

void VehicleViews::start() {
  if (drivenAtStart) takeControls();
}

void VehicleViews::takeControls(VehicleViews* previous) {
  // Handing over to itself must be skipped: the copy below would be followed by the reset of the
  // same pivot, and the chosen heading would be lost.
  if (previous && previous != this) {
    Transform& from = *previous->pivot;
    pivot->setLocalRotation(from.localRotation());
    from.setLocalRotation(Quat(1, 0, 0, 0));
    Camera& was = *previous->insideCam;
    // The cab view moves across only if it was on; otherwise the new vehicle's inside camera is
    // left as it is.
    if (was.enabled()) {
      was.setEnabled(false);
      insideCam->setEnabled(true);
    }
  }
  Transform& p = *pivot;
  Camera& inside = *insideCam;
  for (Behaviour* b : world().behaviours()) {
    if (auto* script = dynamic_cast<CameraScript*>(b)) {
      script->pivot = &p;
      // An empty list grows by one so that slot 0 can be written. In a longer list slot 1, the
      // outside camera, is left untouched.
      if (script->totalcameras.empty()) script->totalcameras.resize(1);
      script->totalcameras[0] = &inside;
    } else if (auto* control = dynamic_cast<CameraControl*>(b)) {
      control->innerCam = &inside;
    }
  }
  lendLights(gameObject());
}

Transform& handControlsTo(GameObject& vehicle, VehicleViews* previous) {
  auto* views = vehicle.getComponent<VehicleViews>();
  if (!views) {
    lendLights(vehicle);
    return vehicle.transform();
  }
  views->takeControls(previous);
  // The pivot is the fallback. A separate follow target sits below the pivot, so the button's
  // turns move the camera's aim in both cases.
  return views->follow ? *views->follow : *views->pivot;
}

void registerCameraViewTypes(Registry& r) {
  // The strings in the enum table stand for the stored values, so they must keep their numbers
  // even if the press order changes.
  r.add<CameraScript, Behaviour>("CameraScript")
      .field("pivot", &CameraScript::pivot)
      .required()
      .field("totalcameras", &CameraScript::totalcameras)
      .enumField("angles", &CameraScript::angles, {{"left", 0}, {"right", 1}, {"front", 2}, {"inside", 3}, {"standard", 4}})
      .field("click", &CameraScript::click)
      .method("UpdateAngles", &CameraScript::UpdateAngles);
  r.add<CameraControl, Behaviour>("CameraControl")
      .field("mainCam", &CameraControl::mainCam)
      .required()
      .field("innerCam", &CameraControl::innerCam)
      .required()
      .field("inner", &CameraControl::inner)
      .method("changeView", &CameraControl::changeView);
  r.add<VehicleViews, Behaviour>("VehicleViews")
      .field("pivot", &VehicleViews::pivot)
      .required()
      .field("follow", &VehicleViews::follow)
      .field("insideCam", &VehicleViews::insideCam)
      .required()
      .field("drivenAtStart", &VehicleViews::drivenAtStart);
}

}  // namespace farm::game
