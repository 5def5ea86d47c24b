// Camera views from the control panel's buttons. `CameraScript` cycles, press by press,
// through three headings of a camera pivot and then a switch between two cameras, counting
// the presses (the help tutorial reads `click`); `CameraControl` toggles an outside and an
// inside camera. Both act only once the level has started; `CameraControl` not while paused.
// `VehicleViews` on each drivable vehicle names that vehicle's camera pivot and inside
// camera, which go to the two buttons' behaviours (and its headlights to the light button)
// when the vehicle takes the controls: at activation, at a hand-over, or at start.
// The roles: the follow camera of "Main Camera" follows the pivot, so presses 1 to 3 turn
// the view round the vehicle; `totalcameras` is {inside camera, "Main Camera"}, so press 4
// is the inside view and press 5 comes back.
// Must not touch: the follow cameras' targets (activation.h and hitch.h own those).
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class Camera;
}  // namespace farm

namespace farm::game {

class CameraScript final : public Behaviour {
 public:
  enum cameraangles : int { left = 0, right = 1, front = 2, inside = 3, standard = 4 };

  Ref<Transform> pivot;
  std::vector<Ref<Camera>> totalcameras;  // entries 0 and 1
  cameraangles angles = left;             // the view the next press applies
  int click = 0;                          // presses handled since start

  void start() override;
  void UpdateAngles();
};

class CameraControl final : public Behaviour {
 public:
  Ref<Camera> mainCam;
  Ref<Camera> innerCam;
  bool inner = false;

  void changeView();
};

class VehicleViews final : public Behaviour {
 public:
  Ref<Transform> pivot;  // what the camera button turns round the vehicle
  // What the follow cameras look at, when not the pivot itself: a child of the pivot (so the
  // button's turns carry it), set off to look past what would hide the work, as the
  // forklift's over its forks.
  Ref<Transform> follow;
  Ref<Camera> insideCam;  // the cab view
  // The level's vehicle from the start (no activation, no hand-over before it): it takes
  // the controls at start.
  bool drivenAtStart = false;

  void start() override;
  // Hands this vehicle the panel's camera and view buttons (every CameraScript and
  // CameraControl of the scene) and the light button's lights; the outside camera stays as
  // the scene set it. With `previous` (the controls passing from one vehicle to the next
  // mid-level) the view the player chose comes along: the pivot's heading, and the cab view
  // if it was on; `previous` goes back to its rest.
  void takeControls(VehicleViews* previous = nullptr);
};

// Hands `vehicle` the controls: its own views' takeControls(previous) where it has views,
// else only the light button's lights. Returns what a follow camera should follow: the
// vehicle's follow target (its pivot unless it names another), or the vehicle itself.
Transform& handControlsTo(GameObject& vehicle, VehicleViews* previous = nullptr);

void registerCameraViewTypes(Registry& r);

}  // namespace farm::game
