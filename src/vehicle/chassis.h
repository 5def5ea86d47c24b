// A vehicle's physical set-up: `CenterOfmass` (centre of mass from a marker, the crash rule
// for the guarded "Box" colliders and the net under the world), `Suspension` (a free wheel
// model kept on the ground under its wheel collider) and `TrailerScript` (a hitched
// trailer's wheels kept free-rolling, their models aligned).
//
// Units: metres, world coordinates unless a field says local. The crash rule runs on the
// vehicle's contacts after each physics step; the wheel models move each frame.
// Must not touch: the wheels the vehicle controller owns (it places their models itself).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace farm {
class Registry;
class WheelCollider;
template <class S>
class RecordBuilder;
}  // namespace farm

namespace farm::game {

class GameController;
enum class Cause : int;

// Also the safety net under the world: a vehicle more than kFallBelowGround below the lowest
// static collider of the level (it left the scenery) ends the level with the crash result.
class CenterOfmass final : public Behaviour {
 public:
  static constexpr float kFallBelowGround = 5;
  Ref<Transform> com;  // direct child of the vehicle; its local position is the body's centre of mass

  void start() override;
  void physicsStep() override;
  void onContactEnter(const Collision& c) override { crashRule(c); }
  void onContactStay(const Collision& c) override { crashRule(c); }

 private:
  void crashRule(const Collision& c);
  void crash(GameController& level, Cause kind, std::string cause);
  float floor_ = 0;
  bool floorKnown_ = false;
};

class Suspension final : public Behaviour {
 public:
  Ref<WheelCollider> Wheel;  // code: the wheel collider on this object
  Ref<Transform> WheelMesh;
  Vec3 postion{0.0f};
  RaycastHit hit;
  float Radius = 0.1f;                // added to the suspension distance for the ray length
  float suspensiondistance = 0.7f;    // model height above the ground hit
  float suspensiondistanceup = 0.2f;  // model drop below the collider in the air

  void start() override;
  void update() override;
};

class TrailerScript final : public Behaviour {
 public:
  struct WheelData {
    Ref<WheelCollider> wheelCollider;
    Ref<Transform> Wheelmesh;
    static void reflect(RecordBuilder<WheelData>& r);
  };

  std::vector<WheelData> wheeldata;
  Ref<GameObject> wheelColider;  // every wheel model copies its local rotation
  Ref<GameObject> trailer;       // code: "trailer"
  bool mass = false;             // kept for the scenes; nothing reads it
  Ref<WheelCollider> wheel;      // kept for the scenes; nothing reads it
  Vec3 center{0.0f};             // kept for the scenes; nothing reads it

  void start() override;
  void update() override { Disable_brakes(); }
  void Disable_brakes();
};

void registerChassisTypes(Registry& r);

}  // namespace farm::game
