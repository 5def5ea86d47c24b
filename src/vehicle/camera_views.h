// Camera views from the control panel's buttons. `CameraScript` cycles, press by press,
// through three headings of a camera pivot and then a switch between two cameras, counting
// the presses (the help tutorial reads `click`); `CameraControl` toggles an outside and an
// inside camera. Both act only once the level has started; `CameraControl` not while paused.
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

void registerCameraViewTypes(Registry& r);

}  // namespace farm::game
