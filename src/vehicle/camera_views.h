// Camera views from the control panel's buttons. `CameraScript` cycles, press by press,
// through three headings of a camera pivot and then a switch between two cameras, counting
// the presses (the help tutorial reads `click`); `CameraControl` toggles an outside and an
// inside camera. Both act only once the level has started; `CameraControl` not while paused.
// `VehicleViews` on each drivable vehicle names that vehicle's camera pivot and inside
// camera, which activation hands to the two buttons' behaviours for the vehicle it turns on.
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
  Ref<Transform> pivot;   // follow-camera target that the camera button turns
  Ref<Camera> insideCam;  // the cab view

  // Points every CameraScript and CameraControl of the scene at this vehicle's pivot and
  // inside camera; the outside camera stays as the scene set it.
  void aimButtons();
};

void registerCameraViewTypes(Registry& r);

}  // namespace farm::game
