// Small fixtures for the pieces that need only physics: wheel models on Suspension, the
// hitched trailer's wheels, the guidance arrow, centre of mass, and the waypoint route.
#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/ui/notice.h"
#include "level/game_controller.h"
#include "missions/way_point_change.h"
#include "physics/builders.h"
#include "support/fixtures.h"
#include "vehicle/chassis.h"
#include "vehicle/hitch.h"

namespace farm {
namespace {

using game::ArrowLook;
using game::GameController;
using game::GateReminder;
using game::Suspension;
using game::WayPointChange;

// A world with the asset loaders, physics and audio in place before any object is made, so
// fixtures can load materials and read back the sounds played.
struct PhysWorld {
  World world;
  PhysWorld() {
    test::registerAllTypes();
    registerAssetResources(world.resources());
    Physics::of(world);
    Audio::of(world);
  }
  void frame(int n = 1) { test::runFrames(world, n); }
};

TEST(VehicleChassis, SuspensionHoldsTheModelOnTheGroundOrBelowTheColliderInTheAir) {
  struct Case {
    const char* name;
    float wheelHeight;  // of the collider's object above the ground's top (y = 0)
    float tilt;         // degrees about z: the ray follows the collider's down axis
    float modelY;
  };
  // The ray is 0.4 long. At 0.3 or 0.399 it reaches the ground and the model sits 0.7 above the
  // hit, whatever the collider's height. At 0.45 it misses, and the model hangs 0.2 below the
  // collider: 0.45 - 0.2 = 0.25.
  const Case cases[] = {
      {"on the ground: 0.7 above the hit", 0.3f, 0, 0.7f},
      {"at the end of the ray (0.3 + 0.1)", 0.399f, 0, 0.7f},
      {"in the air: 0.2 below the collider", 0.45f, 0, 0.25f},
      {"high up", 5, 0, 4.8f},
  };
  for (const Case& c : cases) {
    PhysWorld p;
    test::makeGround(p.world);
    GameObject& body = p.world.createObject("Trailer");
    // Kinematic, so the body does not fall and the wheel stays at the height of the row.
    body.addComponent<Rigidbody>().setKinematic(true);
    GameObject& w = p.world.createObject("Wheel", &body.transform());
    w.transform().setPosition({2, c.wheelHeight, 1});
    w.addComponent<WheelCollider>();  // suspension distance 0.3
    GameObject& model = p.world.createObject("Model", &body.transform());
    // A rotation of its own, so that the last check can tell whether the component overwrites it.
    model.transform().setRotation(eulerDegrees(0, 0, 90));
    auto& s = w.addComponent<Suspension>();
    s.WheelMesh = &model.transform();
    p.frame(2);
    // The test sets only WheelMesh; the component finds the collider on its own object.
    EXPECT_EQ(s.Wheel.get(), w.getComponent<WheelCollider>()) << c.name;
    EXPECT_NEAR(model.transform().position().y, c.modelY, 1e-4f) << c.name;
    EXPECT_NEAR(model.transform().position().x, 2, 1e-4f) << c.name;
    EXPECT_NEAR(model.transform().eulerAngles().z, 90, 1e-3f) << c.name << ": rotation untouched";
  }
}

TEST(VehicleChassis, TrailerWheelsRollFreeAndCopyTheReferenceRotation) {
  PhysWorld p;
  GameObject& trailer = p.world.createObject("trailer");
  trailer.addComponent<Rigidbody>().setKinematic(true);
  GameObject& ref = p.world.createObject("Reference", &trailer.transform());
  ref.transform().setLocalEulerAngles({30, 0, 0});
  GameObject& tractor = p.world.createObject("Tractor");
  auto& ts = tractor.addComponent<game::TrailerScript>();
  // Only this object's rotation is used; it carries no collider here.
  ts.wheelColider = &ref;
  std::vector<GameObject*> models;
  for (int i = 0; i < 2; ++i) {
    GameObject& w = p.world.createObject("Wheel", &trailer.transform());
    auto& wc = w.addComponent<WheelCollider>();
    wc.brakeTorque = 500;
    models.push_back(&p.world.createObject("Model", &trailer.transform()));
    ts.wheeldata.push_back({&wc, &models.back()->transform()});
  }
  // The first frame runs with the script off, which shows that the torque seen later comes from
  // the script and not from the colliders' defaults.
  ts.setEnabled(false);
  p.frame();
  EXPECT_EQ(ts.wheeldata[0].wheelCollider->motorTorque, 0) << "off until the hitch enables it";
  ts.setEnabled(true);
  p.frame();
  // Not assigned by the test: the script has to find the trailer itself.
  EXPECT_EQ(ts.trailer.get(), &trailer);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ts.wheeldata[i].wheelCollider->motorTorque, 1);
    EXPECT_NEAR(models[i]->transform().localEulerAngles().x, 30, 1e-3f);
  }
}

TEST(VehicleChassis, CentreOfMassFromTheMarkersLocalPosition) {
  PhysWorld p;
  GameObject& v = p.world.createObject("Tractor");
  // Away from the origin on purpose. Were the marker's world position used, z would come out as
  // 5.2 instead of 0.2.
  v.transform().setPosition({10, 0, 5});
  auto& rb = v.addComponent<Rigidbody>();
  GameObject& com = p.world.createObject("com", &v.transform());
  com.transform().setLocalPosition({0, 0.7f, 0.2f});
  v.addComponent<game::CenterOfmass>().com = &com.transform();
  p.frame();
  EXPECT_NEAR(rb.centerOfMass().y, 0.7f, 1e-5f);
  EXPECT_NEAR(rb.centerOfMass().z, 0.2f, 1e-5f);
}

TEST(VehicleArrow, PointsLevelAtItsTargetWhateverTheTargetsHeight) {
  for (float targetY : {-20.0f, 0.0f, 3.0f, 50.0f}) {
    PhysWorld p;
    GameObject& arrow = p.world.createObject("Arrow");
    arrow.transform().setPosition({1, 2, 1});
    auto& look = arrow.addComponent<ArrowLook>();
    GameObject& t = p.world.createObject("Target");
    // The flat offset from the arrow is (10, 10), so the level direction is (0.707, 0, 0.707) at
    // every height tried.
    t.transform().setPosition({11, targetY, 11});
    look.target = &t.transform();
    p.frame();
    const Vec3 f = arrow.transform().forward();
    EXPECT_NEAR(f.y, 0, 1e-5f) << targetY;
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-4f) << targetY;
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4f) << targetY;
    // The stored aim point takes the arrow's own height of 2, not the target's.
    EXPECT_NEAR(look.pos.y, 2, 1e-6f);
  }
}

// A route on flat ground and a kinematic probe that stands in for the vehicle.
struct Route {
  PhysWorld p;
  GameObject* probe = nullptr;
  WayPointChange* route = nullptr;
  ArrowLook* arrow = nullptr;
  GameObject* parking = nullptr;
  std::vector<GameObject*> points;
  std::shared_ptr<Material> green;

  explicit Route(int n) {
    World& w = p.world;
    green = w.resources().load<Material>("Materials/Green");
    // Gates stand at z 10, 20 and so on, and only the first has its collider on: the route has to
    // switch on each of the others in turn.
    for (int i = 0; i < n; ++i) points.push_back(&waypoint("WayPoint " + std::to_string(i), {0, 1, 10.0f * (i + 1)}, i == 0));
    parking = &test::makeTrigger(w, "ParkingSpot", {20, 1, 0}, {4, 2, 6});
    GameObject& a = w.createObject("Arrow");
    arrow = &a.addComponent<ArrowLook>();
    // Aimed at the parking at first, so a test can see the route turn the arrow to the first gate.
    arrow->target = &parking->transform();
    // Starts at z -20, clear of every trigger. Being kinematic, it stays where a test puts it.
    probe = &test::makeBox(w, "Tractor", {0, 1, -20}, {2, 2, 4}, 1000, true);
    route = &probe->addComponent<WayPointChange>();
    for (GameObject* g : points) route->wayPoints.emplace_back(g);
    route->greenMaterial = green;
    route->parking = parking;
    route->arrow = arrow;
    // Held back during the frame below, so a test can look at the scene's own state and add
    // components before the route starts.
    route->setEnabled(false);
    p.frame();
  }
  GameObject& waypoint(const std::string& name, Vec3 at, bool on) {
    GameObject& g = test::makeTrigger(p.world, name, at, {6, 2, 2});
    g.setTag("Box");
    // With its collider off, a gate cannot report the probe, which keeps later gates inert.
    g.getComponent<BoxCollider>()->setEnabled(on);
    g.addComponent<MeshRenderer>();
    return g;
  }
  // Into a trigger, frames for the step, then back out of everything.
  void driveInto(GameObject& g) {
    // Jumps straight to the centre of the trigger, and the frames after it give physics time to
    // report the entry.
    probe->transform().setPosition(g.transform().position());
    p.frame(3);
    // Leaves every trigger, so the next call counts as a fresh entry.
    probe->transform().setPosition({-30, 1, -30});
    p.frame(3);
  }
  // Counts over the whole play log, so the number is a running total since the world was made. The
  // const_cast is there because Audio::of takes a World that is not const.
  int stars() const {
    int n = 0;
    for (const PlayRecord& r : Audio::of(const_cast<World&>(p.world)).plays()) n += r.clip == "Sounds/starSound";
    return n;
  }
};

TEST(VehicleRoute, ThreeWaypointsInOrderThenTheParkingSpot) {
  Route r(3);
  EXPECT_TRUE(r.parking->getComponent<BoxCollider>()->enabled()) << "the scene's state until the route starts";
  r.route->setEnabled(true);
  r.p.frame();
  // Starting the route closes the parking, so it cannot be reached before the last gate.
  EXPECT_FALSE(r.parking->getComponent<BoxCollider>()->enabled());
  EXPECT_EQ(r.arrow->target.get(), &r.points[0]->transform());
  EXPECT_EQ(r.points[0]->getComponent<MeshRenderer>()->materials.front(), r.green);
  // The probe came without a source, so the route has added one, at volume 0.5.
  ASSERT_EQ(r.probe->getComponents<AudioSource>().size(), 1u);
  EXPECT_FLOAT_EQ(r.probe->getComponent<AudioSource>()->volume, 0.5f);

  // Gate 2 before gate 1: its collider is still off, so neither the index nor the star count may
  // move.
  r.driveInto(*r.points[1]);
  EXPECT_EQ(r.route->current(), 0) << "an inert waypoint does nothing";
  for (int i = 0; i < 3; ++i) {
    r.driveInto(*r.points[static_cast<size_t>(i)]);
    EXPECT_FALSE(r.points[static_cast<size_t>(i)]->activeSelf()) << i;
    EXPECT_EQ(r.stars(), i + 1);
    // The last gate has no successor; what it opens is checked after the loop.
    if (i < 2) {
      GameObject& next = *r.points[static_cast<size_t>(i) + 1];
      EXPECT_EQ(r.route->current(), i + 1);
      EXPECT_EQ(r.arrow->target.get(), &next.transform());
      EXPECT_EQ(next.getComponent<MeshRenderer>()->materials.front(), r.green);
      EXPECT_TRUE(next.getComponent<BoxCollider>()->enabled());
      EXPECT_FALSE(r.parking->getComponent<BoxCollider>()->enabled());
    }
  }
  EXPECT_TRUE(r.parking->getComponent<BoxCollider>()->enabled());
  EXPECT_EQ(r.arrow->target.get(), &r.parking->transform());
}

TEST(VehicleRoute, OneWaypointOpensTheParkingAtOnceAndALateBoxTriggerCountsAgain) {
  Route r(1);
  r.route->setEnabled(true);
  r.p.frame();
  r.driveInto(*r.points[0]);
  EXPECT_TRUE(r.parking->getComponent<BoxCollider>()->enabled());
  EXPECT_EQ(r.arrow->target.get(), &r.parking->transform());
  EXPECT_EQ(r.stars(), 1);

  // Any "Box" trigger entered after the route: hidden, a star, the parking enabled again.
  GameObject& stray = r.waypoint("Stray", {-10, 1, 10}, true);
  // Its collider is on and it has the "Box" tag, though it is not in the route's list. The route
  // is already over, so handling it must not need a next gate.
  r.driveInto(stray);
  EXPECT_FALSE(stray.activeSelf());
  EXPECT_EQ(r.stars(), 2);
  EXPECT_TRUE(r.parking->getComponent<BoxCollider>()->enabled());
  EXPECT_EQ(r.arrow->target.get(), &r.parking->transform());
  // Other tags do nothing.
  GameObject& other = test::makeTrigger(r.p.world, "Other", {-20, 1, 10}, {4, 2, 4});
  r.driveInto(other);
  EXPECT_TRUE(other.activeSelf());
  EXPECT_EQ(r.stars(), 2);
}

TEST(VehicleRoute, TheStarPlaysThroughTheFirstSourceOfTheVehicle) {
  Route r(2);
  // Added before the route is enabled, so the route finds a source in place. Its 0.9 differs from
  // the 0.5 of a source the route makes itself.
  auto& engine = r.probe->addComponent<AudioSource>();
  engine.volume = 0.9f;
  r.route->setEnabled(true);
  r.p.frame();
  r.driveInto(*r.points[0]);
  // Makes sure that the loop below has exactly one star to check and cannot pass on an empty log.
  ASSERT_EQ(r.stars(), 1);
  for (const PlayRecord& rec : Audio::of(r.p.world).plays()) {
    if (rec.clip == "Sounds/starSound") {
      EXPECT_FLOAT_EQ(rec.volume, 0.9f) << "the vehicle's own source plays it";
    }
  }
}

// The gate to drive through next, behind the vehicle and far: the notice says which, as the
// player counts the gates (from 1). Gates at z 10, 20, 30.
TEST(VehicleRoute, GoBackNoticeOnlyWhileTheNextGateIsBehindAndFar) {
  Route r(3);
  auto& reminder = r.probe->addComponent<GateReminder>();
  r.route->setEnabled(true);
  r.p.frame();
  struct Case {
    const char* name;
    Vec3 at;
    float yaw;  // degrees, 0 faces +z, 90 faces +x
    const char* line;
  };
  // Gate 1 is at z 10. From z 40 facing +z it is 30 m behind; from z 19 only 9 m, so no line. From
  // x -20 it lies 20 m along +x: a yaw of -10 faces 100 degrees away from it and 10 faces 80
  // degrees away, one on each side of the 90 that counts as behind.
  const Case cases[] = {
      {"ahead", {0, 1, -20}, 0, ""},
      {"behind, 30 m", {0, 1, 40}, 0, "Go back to gate 1"},
      {"behind but within 10 m", {0, 1, 19}, 0, ""},
      {"100 degrees off", {-20, 1, 10}, -10, "Go back to gate 1"},
      {"80 degrees off", {-20, 1, 10}, 10, ""},
  };
  GameController::isstarted = true;
  GameController::IsGamePaused = GameController::IsGameOver = false;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    r.probe->transform().setPositionAndRotation(k.at, glm::angleAxis(glm::radians(k.yaw), Vec3(0, 1, 0)));
    // Asked right after the move with no frame between, so the answer comes from the present pose.
    EXPECT_EQ(reminder.due(), k.line);
  }
  r.probe->transform().setPositionAndRotation({0, 1, 40}, Quat(1, 0, 0, 0));
  // The shared line is filled when the component runs, so unlike due() it needs a frame.
  r.p.frame();
  EXPECT_EQ(ui::Notices::of(r.p.world).text(), "Go back to gate 1") << "on the shared notice line";

  r.driveInto(*r.points[0]);
  // Back to the same spot: gate 2 at z 20 is now the next, 20 m behind.
  r.probe->transform().setPositionAndRotation({0, 1, 40}, Quat(1, 0, 0, 0));
  EXPECT_EQ(reminder.due(), "Go back to gate 2") << "the next one now";
  GameController::IsGamePaused = true;
  EXPECT_EQ(reminder.due(), "") << "paused";
  GameController::IsGamePaused = false;
  GameController::isstarted = false;
  EXPECT_EQ(reminder.due(), "") << "before the start";
  GameController::isstarted = true;
  r.driveInto(*r.points[1]);
  r.driveInto(*r.points[2]);
  // The last gate lies 30 m behind here, which would call for a notice if the route still had a
  // gate to pass.
  r.probe->transform().setPositionAndRotation({0, 1, 60}, Quat(1, 0, 0, 0));
  EXPECT_EQ(reminder.due(), "") << "every gate passed: the parking is the arrow's business";
  // The flags are static and this fixture has no member that resets them, so the started flag must
  // not carry over into the next test.
  GameController::isstarted = false;
}

}  // namespace
}  // namespace farm
