// The silage levels' staging. `ControlManager` (beside the level controller on "Main Camera")
// runs when the objective hides: it shows the fade and either hands the vehicle over (the
// driving scene) or plays the unloading (camera to the viewpoint, the load in the trailer
// swapped for the pile on the ground, "GameOverMessage" 1 four seconds later). `Colorfade` is
// the fade: from opaque, 0.005 of opacity a frame until it passes 0.75 (51 frames), then it
// lets the steering wheel show unless the scene unloads, and hides itself. `Resizing` grows
// the load in the trailer from nothing by 0.005 a frame on each axis while the falling
// silage runs; full, it stops the falling and hands the tractor over, and goes on doing so
// every frame, as the level's controls and arrow must stay up.
//
// A report that falls due while the game is paused waits for the resume; one that finds
// the level over is dropped. Must not touch: the route and the parking (their own
// behaviours judge the drive).
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
namespace ui {
class Image;
}
}  // namespace farm

namespace farm::game {

class ControlManager final : public Behaviour {
 public:
  static constexpr float kReportDelay = 4.0f;  // scaled seconds after the unloading shows

  Ref<GameObject> fader;
  Ref<GameObject> controls;
  Ref<GameObject> mainCam;
  bool unloading = false;
  Ref<Transform> seconPosition;
  Ref<GameObject> innerCrop;
  Ref<GameObject> outerCrop;

  void action();
  void missionCompleted();
  bool reported() const { return missionComplete; }

 private:
  bool missionComplete = false;
};

class Colorfade final : public Behaviour {
 public:
  static constexpr float kStep = 0.005f;  // per frame
  static constexpr float kUntil = 0.75f;

  Ref<ui::Image> spriterenderer;
  float alpha = 1;
  Ref<GameObject> mainCam;

  void start() override;
  void update() override;
};

class Resizing final : public Behaviour {
 public:
  static constexpr float kStep = 0.005f;  // per frame and axis

  Ref<GameObject> tractor;
  Ref<GameObject> controls;
  Ref<GameObject> arrow;
  Ref<GameObject> silageFall;

  void update() override;
  void drive();
  Vec3 size() const { return {xx, yy, zz}; }

 private:
  float xx = 0, yy = 0, zz = 0;
};

void registerSilageTypes(Registry& r);

}  // namespace farm::game
