// Built-in vehicles and the proving ground: a tractor and trailer made from engine parts
// (also used by tests and benchmarks), and `farm --proving-ground`, which drives them through
// a fixed script on flat ground and a 15 degree ramp among loose bales and prints one line
// per metric. Makes its own Worlds (and hands them to the caller's vehicle placer for the
// coast); touches no other.
#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "engine/core/world.h"

namespace farm {

class VehicleController;
class CharacterJoint;

struct BuiltVehicle {
  GameObject* root = nullptr;
  VehicleController* controller = nullptr;
  GameObject* trailer = nullptr;    // when asked for
  CharacterJoint* joint = nullptr;  // the hitch, on the tractor
};

// A 3 t tractor (compound chassis tagged "Box" and a cab, four wheel colliders, rear drive,
// front steer, rear handbrake) at `position` facing `yawDegrees`, with a standard input;
// optionally a 1.5 t two-wheeled trailer hitched behind it on a character joint.
BuiltVehicle buildTractor(World& w, Vec3 position, float yawDegrees, bool withTrailer);

// The proving-ground scene around a vehicle: flat ground, a 15 degree ramp at +x, 20 bales.
void buildProvingGround(World& w);

// The physics benchmark's mission-sized scene, as the engine sees it (the same contents as
// PlainBulletScene): call moveMissionCars before each frame.
struct MissionBenchScene {
  BuiltVehicle vehicle;
  std::vector<GameObject*> cars;
  double time = 0;
};
MissionBenchScene buildMissionBenchScene(World& w, int triggers);
void moveMissionCars(MissionBenchScene& s, double dt);

// A coast: the vehicle, standing on flat ground, is set rolling at `speed` m/s along its
// forward axis (negative: backwards, with its reverse gear in) and let go. How far and how
// long it rolls until it stands (below 0.05 m/s); both -1 when it still rolls after 30 s.
struct Coast {
  double metres = -1;
  double seconds = -1;
};
Coast measureCoast(World& w, VehicleController& vehicle, float speed);

// Puts a vehicle on the proving ground's flat ground at `position`, facing +z; nullptr when
// it cannot. The game places its own vehicles this way; without one the built-in tractor coasts.
using VehiclePlacer = std::function<VehicleController*(World&, Vec3 position)>;

struct ProvingGroundMetrics {
  double zeroToTen = -1;        // s; -1 when never reached within 30 s
  double brakingDistance = -1;  // m from 10 m/s to rest
  double rampCreep = 0;         // m over 10 s on the ramp with the handbrake pulled
  double jointError = 0;        // m, largest hitch anchor gap during a full-lock turn
  double coast = -1;            // m rolled from 10 m/s with no input (the placed vehicle)
  double coastSeconds = -1;
  double maxPenetration = 0;  // m, deepest solid overlap seen in any step
  double stepMicros = 0;      // mean wall time of one physics step
  bool acceptable() const;    // what a player would not call wrong
};

ProvingGroundMetrics measureProvingGround(const VehiclePlacer& coaster = {});
// Prints the metrics, one per line; 0 when all are acceptable, else 1.
int printProvingGround(std::ostream& out, const ProvingGroundMetrics& m);
// Measures and prints (farm --proving-ground).
int runProvingGround(std::ostream& out, const VehiclePlacer& coaster = {});

}  // namespace farm
