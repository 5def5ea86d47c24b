/*
 * Builds a test ground with a tractor and optional trailer, drives them through fixed manoeuvres
 * and turns the results into metrics with a pass or fail. measureProvingGround() gives each
 * manoeuvre a fresh World, so nothing carries over from one to the next, and steps it in frames of
 * 0.02 s. printProvingGround() writes the metrics and makes the exit code from acceptable(). The
 * mission bench scene is a separate load built from the same tractor; its cars move only when
 * moveMissionCars() is called.
 */
#include "bench/proving_ground.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include "bench/reference_scene.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"
#include "engine/vehicles/vehicles.h"

namespace farm {

namespace {

// Shared by the ramp and by the parking run, which tilts the tractor to the same angle.
constexpr float kRampDegrees = 15;

// Adds a collider but no Rigidbody, so the box is a part of the vehicle above it and not a body of
// its own.
GameObject& part(World& w, const char* name, Transform& parent, Vec3 at, Vec3 size, const char* tag = "Untagged") {
  GameObject& o = w.createObject(name, &parent);
  o.setTag(tag);
  o.transform().setLocalPosition(at);
  o.addComponent<BoxCollider>().setSize(size);
  return o;
}

// The reach of a wheel is radius plus suspension travel, 0.5 + 0.3 = 0.8 m for a front wheel.
// Callers may change the values afterwards, as the trailer does with its spring.
WheelCollider& wheel(World& w, const char* name, Transform& parent, Vec3 at, float radius) {
  GameObject& o = w.createObject(name, &parent);
  o.transform().setLocalPosition(at);
  auto& c = o.addComponent<WheelCollider>();
  c.radius = radius;
  c.suspensionDistance = 0.3f;
  c.spring = 60000;
  c.damper = 6000;
  c.mass = 40;
  return c;
}

}  // namespace

// `position` is the point on the ground under the tractor's origin, and yaw turns it about the
// vertical axis. The returned pointers belong to objects of `w` and are good only while it lives;
// trailer and joint are filled in only when a trailer is asked for.
BuiltVehicle buildTractor(World& w, Vec3 position, float yawDegrees, bool withTrailer) {
  BuiltVehicle out;
  const Quat yaw = glm::angleAxis(glm::radians(yawDegrees), Vec3(0, 1, 0));
  GameObject& tractor = w.createObject("Tractor");
  tractor.setTag("Player");
  tractor.transform().setPositionAndRotation(position, yaw);
  auto& rb = tractor.addComponent<Rigidbody>();
  rb.setMass(3000);
  rb.setAngularDrag(0.5f);
  part(w, "Chassis", tractor.transform(), {0, 1.1f, 0}, {1.8f, 0.7f, 3.8f}, "Box");
  part(w, "Cab", tractor.transform(), {0, 2.0f, -0.6f}, {1.4f, 1.1f, 1.4f}, "Box");
  rb.setCenterOfMass({0, 0.7f, 0});

  auto& vc = tractor.addComponent<VehicleController>();
  // Half the suspension travel. A front wheel's anchor at 0.5 + 0.15 = 0.65 m with a reach of 0.8
  // m starts pressed in by 0.15 m, so the tractor begins near its resting height and needs only a
  // short settling time.
  const float rest = 0.3f * 0.5f;
  struct W {
    const char* name;
    Vec3 at;
    float r;
    bool drive, steer, hand;
  };
  // The front pair steers; the larger rear pair drives and takes the handbrake.
  const W layout[] = {{"WheelFL", {-1.0f, 0.5f + rest, 1.4f}, 0.5f, false, true, false},
                      {"WheelFR", {1.0f, 0.5f + rest, 1.4f}, 0.5f, false, true, false},
                      {"WheelRL", {-1.05f, 0.7f + rest, -1.2f}, 0.7f, true, false, true},
                      {"WheelRR", {1.05f, 0.7f + rest, -1.2f}, 0.7f, true, false, true}};
  for (const W& s : layout) {
    WheelCollider& c = wheel(w, s.name, tractor.transform(), s.at, s.r);
    GameObject& model = w.createObject(std::string(s.name) + "Model", &tractor.transform());
    vc.wheels.push_back({Ref<WheelCollider>(&c), Ref<Transform>(&model.transform()), s.drive, s.steer, s.hand});
  }
  // Must sit on the root object: the measuring code looks the input up there, and Run::input()
  // does not check for null.
  tractor.addComponent<VehicleStandardInput>();
  out.root = &tractor;
  out.controller = &vc;
  if (!withTrailer) return out;

  // The hitch sits 0.4 m behind the chassis; the trailer's drawbar reaches it.
  const Vec3 hitch(0, 0.9f, -2.3f);
  GameObject& trailer = w.createObject("trailer");
  trailer.setTag("Trailer");
  // The trailer's origin lies 3 m behind the hitch, at -5.3 m in the tractor's frame. Its 4 m bed
  // then starts at -3.3 m, 1.4 m clear of the chassis end at -1.9 m. Turning the offset by yaw
  // keeps the two in line at any heading.
  trailer.transform().setPositionAndRotation(position + yaw * Vec3(0, 0, -2.3f - 3.0f), yaw);
  auto& trb = trailer.addComponent<Rigidbody>();
  trb.setMass(1500);
  trb.setAngularDrag(0.5f);
  part(w, "Bed", trailer.transform(), {0, 1.2f, 0}, {2.0f, 0.6f, 4.0f});
  part(w, "Drawbar", trailer.transform(), {0, 0.9f, 2.4f}, {0.2f, 0.2f, 0.8f});
  trb.setCenterOfMass({0, 0.9f, 0.2f});
  for (float x : {-1.0f, 1.0f}) {
    WheelCollider& c = wheel(w, x < 0 ? "TrailerWheelL" : "TrailerWheelR", trailer.transform(), {x, 0.5f + rest, -0.6f}, 0.5f);
    c.spring = 40000;
    c.motorTorque = 1;  // free rolling, as a hitched trailer's wheels are kept
  }
  auto& joint = tractor.addComponent<CharacterJoint>();
  joint.connectedBody = Ref<Rigidbody>(&trb);
  // In the tractor's own frame, like the other part positions.
  joint.anchor = hitch;
  joint.swing1Limit.limit = 60;
  joint.swing2Limit.limit = -60;
  out.trailer = &trailer;
  out.joint = &joint;
  return out;
}

void buildProvingGround(World& w) {
  GameObject& ground = w.createObject("Ground");
  // Half the box's thickness down, so the top face is at height 0.
  ground.transform().setPosition({0, -0.5f, 0});
  ground.addComponent<BoxCollider>().setSize({600, 1, 600});
  // A 15 degree ramp rising towards +z, well away from the start.
  GameObject& ramp = w.createObject("Ramp");
  const float len = 40;
  const float a = glm::radians(kRampDegrees);
  // Lifting the centre by sin(15°) * 20 - 0.5 = 4.68 m brings the low end's top edge about level
  // with the ground, so there is no step to climb.
  ramp.transform().setPositionAndRotation({60, std::sin(a) * len * 0.5f - 0.5f, 0}, glm::angleAxis(-a, Vec3(1, 0, 0)));
  ramp.addComponent<BoxCollider>().setSize({12, 1, len});
  for (int i = 0; i < 20; ++i) {
    GameObject& bale = w.createObject("Bale");
    bale.setTag("maize");
    // Five columns and four rows, 2 m apart: bale 7 is in column 2, row 1, at x -16, z -28. A
    // height of 0.5 rests the 1 m box on the ground.
    bale.transform().setPosition({-20.0f + static_cast<float>(i % 5) * 2.0f, 0.5f, -30.0f + static_cast<float>(i / 5) * 2.0f});
    bale.addComponent<BoxCollider>().setSize({1.2f, 1.0f, 1.6f});
    bale.addComponent<Rigidbody>().setMass(250);
  }
}

// Makes a 200 m square mesh ground of 100 by 100 cells, the tractor with its trailer, loose bales,
// kinematic cars and `triggers` trigger zones.
MissionBenchScene buildMissionBenchScene(World& w, int triggers) {
  MissionBenchScene s;
  constexpr int kCells = 100;
  constexpr float kCell = 2.0f;
  std::vector<Vec3> verts;
  std::vector<uint32_t> idx;
  const float o = -kCells * kCell * 0.5f;
  for (int i = 0; i <= kCells; ++i)
    for (int j = 0; j <= kCells; ++j) {
      const float x = o + static_cast<float>(i) * kCell, z = o + static_cast<float>(j) * kCell;
      verts.push_back({x, benchGroundHeight(x, z), z});
    }
  // Vertices are stored in rows of 101, one more than the cells, so at(1, 2) is 103.
  auto at = [&](int i, int j) { return static_cast<uint32_t>(i * (kCells + 1) + j); };
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      // Two triangles share the cell's diagonal, both wound so that their normals point up.
      idx.insert(idx.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  GameObject& ground = w.createObject("Ground");
  ground.addComponent<MeshCollider>().setMesh(std::move(verts), std::move(idx));

  s.vehicle = buildTractor(w, {0, 0.1f, 0}, 0, true);
  // No Reset() follows, so the pedal stays pressed.
  s.vehicle.root->getComponent<VehicleStandardInput>()->Racepressed();
  s.vehicle.controller->steerInput = 0.5f;
  s.vehicle.controller->topSpeed = 6;
  for (int i = 0; i < 20; ++i) {
    GameObject& bale = w.createObject("Bale");
    bale.transform().setPosition({60.0f + static_cast<float>(i % 5) * 2.0f, 0.55f, -30.0f + static_cast<float>(i / 5) * 2.0f});
    bale.addComponent<BoxCollider>().setSize({1.2f, 1.0f, 1.6f});
    bale.addComponent<Rigidbody>().setMass(250);
  }
  for (int i = 0; i < 6; ++i) {
    GameObject& car = w.createObject("TrafficCar");
    // The cars all start on one spot; moveMissionCars() spreads them round the circle on its first
    // call.
    car.transform().setPosition({30, 0.8f, 0});
    car.addComponent<BoxCollider>().setSize({1.8f, 1.4f, 4.0f});
    car.addComponent<Rigidbody>().setKinematic(true);
    s.cars.push_back(&car);
  }
  // The smallest square grid that holds the zones: 50 give a side of 8, and zone 10 lands in
  // column 2, row 1, at x -75, z -85. With 0 triggers the side is 0, but the loop that divides by
  // it does not run.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(triggers))));
  for (int i = 0; i < triggers; ++i) {
    GameObject& zone = w.createObject("Zone");
    zone.transform().setPosition(
        {-95.0f + static_cast<float>(i % side) * 10.0f, 1, -95.0f + static_cast<float>(i / side) * 10.0f});
    auto& box = zone.addComponent<BoxCollider>();
    box.setSize({4, 2, 4});
    box.setTrigger(true);
  }
  return s;
}

void moveMissionCars(MissionBenchScene& s, double dt) {
  s.time += dt;
  for (size_t i = 0; i < s.cars.size(); ++i) {
    // 8 m/s on a 30 m circle is 8/30 radians a second, and 1.047 radians is 60 degrees, which
    // spaces six cars evenly. The pose comes from the total time, so step errors do not add up;
    // turning by -a points each car along its path.
    const double a = s.time * 8.0 / 30.0 + static_cast<double>(i) * 1.047;
    s.cars[i]->transform().setPositionAndRotation(
        {static_cast<float>(30 * std::cos(a)), 0.8f, static_cast<float>(30 * std::sin(a))},
        glm::angleAxis(static_cast<float>(-a), Vec3(0, 1, 0)));
  }
}

// The launch has a lower bound of 2 s, so too fierce a start fails, and no upper one. Penetration
// and step time are reported but not judged.
bool ProvingGroundMetrics::acceptable() const {
  // A farm machine let go at 10 m/s stands within 30 m and 8 s on its engine's drag.
  const bool coasts = coast > 0 && coast <= 30 && coastSeconds > 0 && coastSeconds <= 8;
  return zeroToTen >= 2.0 && brakingDistance > 0 && rampCreep <= 0.05 && jointError <= 0.05 && coasts;
}

// Sets the vehicle rolling at `speed`, negative for backwards, and waits up to 30 s for it to drop
// below 0.05 m/s. If it does not, or there is no Rigidbody, the result is returned as it was
// created.
Coast measureCoast(World& w, VehicleController& vehicle, float speed) {
  Coast out;
  auto* rb = vehicle.gameObject().getComponent<Rigidbody>();
  auto* in = vehicle.gameObject().getComponent<VehicleStandardInput>();
  if (!rb) return out;
  auto step = [&] { w.runFrame(0.02); };
  for (int i = 0; i < 50; ++i) step();  // settle on the suspension
  if (speed < 0 && in) {                // a moment on the reverse pedal at rest puts the reverse gear in
    in->Reverseepressed();
    for (int i = 0; i < 5 && vehicle.gear() > 0; ++i) step();
    in->Reset();
  }
  const Transform& t = vehicle.transform();
  rb->setVelocity(t.forward() * speed);
  // Clears any rocking left from settling, so the run starts straight.
  rb->setAngularVelocity(Vec3(0.0f));
  const Vec3 from = t.position();
  for (int n = 1; n <= 1500; ++n) {
    step();
    if (std::fabs(vehicle.speed()) < 0.05f) {
      const Vec3 d = t.position() - from;
      // Straight distance from the start over the ground, height left out; it is not the length of
      // a curved path.
      out.metres = std::sqrt(d.x * d.x + d.z * d.z);
      out.seconds = n * 0.02;
      break;
    }
  }
  return out;
}

namespace {

struct Run {
  // Declared before `v`, whose pointers lead into this World.
  World w;
  BuiltVehicle v;
  double stepSeconds = 0;
  long long steps = 0;
  double maxPen = 0;
  Run(Vec3 at, float yaw, bool trailer) {
    buildProvingGround(w);
    v = buildTractor(w, at, yaw, trailer);
  }
  VehicleStandardInput& input() { return *v.root->getComponent<VehicleStandardInput>(); }
  // One frame of exactly one physics step, timed.
  void step() {
    const auto t0 = std::chrono::steady_clock::now();
    w.runFrame(0.02);
    stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++steps;
    // The value covers the last step only, so it has to be collected after each one.
    maxPen = std::max(maxPen, static_cast<double>(Physics::of(w).lastMaxPenetration()));
  }
  void steps_(int n) {
    for (int i = 0; i < n; ++i) step();
  }
};

}  // namespace

ProvingGroundMetrics measureProvingGround(const VehiclePlacer& coaster) {
  ProvingGroundMetrics m;
  double stepTime = 0;
  long long steps = 0;
  double pen = 0;
  // Adds up time and steps and keeps the deepest penetration. The coasting run is not passed
  // through here, so it does not count in these figures.
  auto account = [&](Run& r) {
    stepTime += r.stepSeconds;
    steps += r.steps;
    pen = std::max(pen, r.maxPen);
  };
  {  // acceleration and braking, with the trailer
    Run r({0, 0, 0}, 0, true);
    r.steps_(50);  // settle on the suspension
    r.input().Racepressed();
    int n = 0;
    while (r.v.controller->speed() < 10 && n < 1500) r.step(), ++n;
    // Frames times 0.02 s: 225 frames are 4.5 s. If 1500 frames pass without reaching 10 m/s, the
    // time stays unset and the braking distance below is skipped.
    if (r.v.controller->speed() >= 10) m.zeroToTen = n * 0.02;
    const Vec3 from = r.v.root->transform().position();
    r.input().Reset();
    r.input().Reverseepressed();  // the reverse pedal brakes a vehicle rolling forwards
    n = 0;
    while (r.v.controller->speed() > 0.05f && n < 1500) r.step(), ++n;
    r.input().Reset();
    if (m.zeroToTen > 0) m.brakingDistance = glm::length(r.v.root->transform().position() - from);
    account(r);
  }
  {  // parked on the ramp, facing uphill, handbrake pulled
    const float a = glm::radians(kRampDegrees);
    Run r({60, std::sin(a) * 20.0f + 0.3f, 0}, 0, false);
    // buildTractor() only turns about the vertical, so the tilt is set here, before the first
    // step. The tractor starts a little above the slope and drops onto it.
    r.v.root->transform().setRotation(glm::angleAxis(-a, Vec3(1, 0, 0)));
    r.input().handBrakePulled();
    r.steps_(100);
    const Vec3 from = r.v.root->transform().position();
    // The 2 s before this let the drop settle; these 500 frames are the 10 s in which creep is
    // measured.
    r.steps_(500);
    m.rampCreep = glm::length(r.v.root->transform().position() - from);
    account(r);
  }
  {  // full-lock turn with the trailer
    Run r({0, 0, 40}, 0, true);
    r.steps_(50);
    r.input().Racepressed();
    for (int i = 0; i < 600; ++i) {
      r.v.controller->steerInput = 1;
      r.step();
      // Frames 0 to 25, about half a second, are left out, so the jolt of pulling away does not
      // count as joint error.
      if (i > 25)
        m.jointError = std::max(m.jointError,
                                static_cast<double>(glm::distance(r.v.joint->worldAnchor(), r.v.joint->connectedWorldAnchor())));
    }
    account(r);
  }
  {  // let go at 10 m/s on the flat, clear of the bales and the ramp
    World w;
    buildProvingGround(w);
    const Vec3 at(0, 0, -200);
    // A given placer takes the place of the built tractor. If it returns null, the coasting
    // figures stay as they were.
    VehicleController* vc = coaster ? coaster(w, at) : buildTractor(w, at, 0, false).controller;
    if (vc) {
      const Coast c = measureCoast(w, *vc, 10);
      m.coast = c.metres;
      m.coastSeconds = c.seconds;
    }
  }
  m.maxPenetration = pen;
  // Mean wall time of a whole frame in microseconds: 0.5 s over 2000 steps gives 250. It varies
  // with the machine.
  m.stepMicros = steps ? stepTime / static_cast<double>(steps) * 1e6 : 0;
  return m;
}

int runProvingGround(std::ostream& out, const VehiclePlacer& coaster) {
  return printProvingGround(out, measureProvingGround(coaster));
}

// One name and value to a line, the unit at the end of the name, then the verdict. Returns 0 on a
// pass and 1 on a failure.
int printProvingGround(std::ostream& out, const ProvingGroundMetrics& m) {
  out << "zero_to_10_mps_s " << m.zeroToTen << "\n";
  out << "braking_distance_from_10_mps_m " << m.brakingDistance << "\n";
  out << "ramp_creep_10s_handbrake_m " << m.rampCreep << "\n";
  out << "trailer_joint_error_full_lock_m " << m.jointError << "\n";
  out << "coast_from_10_mps_m " << m.coast << "\n";
  out << "coast_from_10_mps_s " << m.coastSeconds << "\n";
  out << "max_ground_penetration_m " << m.maxPenetration << "\n";
  out << "headless_step_us " << m.stepMicros << "\n";
  const bool ok = m.acceptable();
  out << (ok ? "proving_ground ok" : "proving_ground FAILED") << "\n";
  return ok ? 0 : 1;
}

}  // namespace farm
