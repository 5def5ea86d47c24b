// The car transporter: one `CarLoad` on each slot of the transporter, next to the slot's
// trigger volume, all with the same `cars` and `parkings` lists. The level controller's
// class-wide `counter` is the index of the car being parked, so the slots share it. While
// the current car (a collider tagged "Player") stays in the shown slot, the gauge grows by
// 0.01 a frame; full, the car is parked (controller, steering and input off; the body stays),
// and 1.5 s later the next car is handed the controls, the camera and the view the player
// chose (its `VehicleViews`: the follow camera follows its pivot), or after the last
// car, 1.5 s later, "GameOverMessage" 1 goes to "Main Camera".
//
// A report that falls due while the game is paused waits for the resume instead of being
// dropped; one that finds the level over is dropped. Lists shorter than `cars` are logged
// scene faults: the hand-over goes on with what is there.
// Must not touch: the trigger volume (showing and hiding the slot object switches it).
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
namespace ui {
class Image;
}
}  // namespace farm

namespace farm::game {

class CarLoad final : public Behaviour {
 public:
  static constexpr float kFillStep = 0.01f;    // per frame
  static constexpr float kHandOver = 1.5f;     // scaled seconds, parked to next car
  static constexpr float kReportDelay = 1.5f;  // scaled seconds, last hand-over to report
  static constexpr float kFollowDistance = 8;
  static constexpr float kFollowHeight = 4;

  Ref<ui::Image> parkingimage;
  Ref<ui::Image> parkingBase;
  bool parked = false;
  std::vector<Ref<Transform>> loadedPosition;  // kept for the scenes
  std::vector<Ref<GameObject>> cars;
  std::vector<Ref<GameObject>> parkings;
  Ref<GameObject> waypoints;

  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void jeepParked();
  void nextCar();
  void missionCompleted();

  bool inside() const { return temp; }
  bool reported() const { return missionComplete; }

 private:
  bool temp = false;
  bool missionComplete = false;
};

void registerCarLoadTypes(Registry& r);

}  // namespace farm::game
