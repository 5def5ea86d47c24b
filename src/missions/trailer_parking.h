// The parking spot that ends the trailer missions: `TrailerParking` on the spot's object,
// next to its trigger volume. While anything is inside, the gauge (a filled UI image) grows
// by 0.01 a frame, so it fills after 100 frames in a row; full, the spot counts as parked,
// gauge and marker hide, and 2 scaled seconds later the delayed "missionCompleted" sends
// "GameOverMessage" 1 to "Main Camera". The first collider that leaves empties the gauge
// (no count of who is inside), so the whole rig has to stay in. A report that comes due
// while paused waits for the resume; one that comes due after the level ended is dropped.
// Must not touch: the trigger volume itself (the waypoint route switches it on and off).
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

class TrailerParking final : public Behaviour {
 public:
  static constexpr float kFillStep = 0.01f;    // per frame
  static constexpr float kReportDelay = 2.0f;  // scaled seconds

  bool IsGameOver = false;  // kept for the scenes; not the level flag
  Ref<ui::Image> parkingimage;
  bool parked = false;
  bool Gameover = false;  // kept for the scenes
  Ref<GameObject> parkingBase;

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void missionCompleted();

  bool inside() const { return temp; }

 private:
  bool temp = false;
  bool missionComplete = false;
  bool done = false, disapper = false;
  Ref<GameObject> mainCam;
  Ref<GameObject> controls;
};

void registerParkingTypes(Registry& r);

}  // namespace farm::game
