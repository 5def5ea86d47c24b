// The animal missions: `LoadAnimal` on the animal, beside its character controller and its
// Animation (clips "walk" and "idle"). Until the animal is within `limit` of the target
// marker, the joystick's virtual axes walk it (1.5 m/s along its facing, forwards or
// backwards) and turn it (1 degree a frame), and gravity pulls it down at a constant
// 9.8 m/s when no walk input replaces the frame's move. On arrival:
//   loading    it rides on "back_body" facing the bed's forward, the ramp goes, the view
//              moves from the smooth-follow camera to the vehicle camera, the tractor is
//              freed and the driving controls and arrow show, the panel's camera, view and
//              light buttons acting on the tractor; the behaviour then stops;
//   unloading  the joystick and the marker go and a delayed "missionCompleted" (3 s) sends
//              "GameOverMessage" 1 to "Main Camera". It is scheduled again every frame the
//              animal stays, so a report that found the level paused is made by a later one.
// Counts per frame where the walk says so. Units: metres, seconds, degrees.
// Must not touch: the driving phase after loading (the scene's route and parking own it).
#pragma once

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class CharacterController;
}  // namespace farm

namespace farm::game {

class LoadAnimal final : public Behaviour {
 public:
  static constexpr float kGravity = 9.8f;    // m/s, a speed: the move is reset every frame
  static constexpr float kWalkSpeed = 1.5f;  // m/s
  static constexpr float kTurnStep = 1;      // degrees per frame
  static constexpr float kWalkThreshold = 0.3f;
  static constexpr float kTurnThreshold = 0.5f;
  static constexpr float kIdleZone = 0.1f;
  static constexpr float kReportDelay = 3.0f;  // scaled seconds

  Ref<GameObject> target;
  Ref<GameObject> arrow;
  Ref<GameObject> controls;
  Ref<GameObject> slope;
  bool unloading = false;
  int limit = 0;
  Ref<GameObject> tractor;
  Ref<GameObject> joystik;

  void start() override;
  void update() override;
  void missionCompleted();

  float distance() const { return dist; }
  bool loaded() const { return destroyed; }
  bool reported() const { return missionComplete; }

 private:
  void play(const char* clip, bool loop);
  void arriveLoading();
  Ref<CharacterController> charactercontroller;
  Vec3 pos{0.0f};
  float dist = 0;
  Ref<GameObject> parentBody;
  bool destroyed = false;
  bool missionComplete = false;
  Ref<GameObject> parking;
};

void registerLoadAnimalTypes(Registry& r);

}  // namespace farm::game
