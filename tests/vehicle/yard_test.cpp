// The vehicle yard played headless through its real controls: the chosen tractor reverses
// into the trailer's hitch zone, hitches once and follows the route; a guarded part
// touching the world ends the level once.
#include <gtest/gtest.h>

#include "engine/cameras/cameras.h"
#include "engine/physics/character.h"
#include "engine/vehicles/vehicles.h"
#include "missions/way_point_change.h"
#include "vehicle/chassis.h"
#include "vehicle/hitch.h"
#include "vehicle/rotation.h"
#include "vehicle/yard_world.h"

namespace farm {
namespace {

using game::GameController;
using test::YardWorld;

// Plays the vehicle yard frame by frame through the on-screen controls and checks what the scene
// does in reply. A YardWorld is built for each test or case, so the scene, the event log and the
// sound counts start fresh. Objects are looked up by path, frames are run, and then state is read.
// The two hitch tests share a helper that leaves the Reverse pedal down, so the caller has to
// release it. The pause and game-over flags are static and outlive a YardWorld, so tests set them
// after the scene has loaded.
constexpr const char* kTractor = "Vehicles/Tractor Red";
constexpr const char* kTrailer = "Trailers/Trailer 0/trailer";

// Reverses the chosen tractor until the hitch (a joint appears) or `maxFrames` pass.
int reverseUntilHitched(YardWorld& y, GameObject& tractor, int maxFrames = 900) {
  // Two frames first, so the press reaches a scene that is already running.
  y.frames(2);
  y.press("Reverse");
  for (int i = 0; i < maxFrames; ++i) {
    y.frames(1);
    // Looked for after each frame, so the loop stops on the frame the joint appears, before later
    // steps can move the rig. A joint seen after the first pass returns 0, so callers compare with
    // >= 0 and do not treat 0 as failure.
    if (tractor.getComponent<CharacterJoint>()) return i;
  }
  // Timed out. The pedal is still down here, as it is on success.
  return -1;
}

TEST(VehicleYard, ReversingIntoTheZoneHitchesOnceAndStartsTheRoute) {
  YardWorld y(0);
  GameObject& tractor = y.at(kTractor);
  GameObject& trailer = y.at(kTrailer);
  GameObject& pose = y.at(std::string(kTrailer) + "/JoinPose");
  // The baseline before the hitch. These states are expected to change or to hold later, and
  // checking them now makes the later checks prove something.
  y.frames(1);
  ASSERT_TRUE(tractor.activeSelf());
  ASSERT_TRUE(trailer.activeSelf());
  // Kinematic until the hitch and dynamic afterwards, so the same flag is read again below.
  ASSERT_TRUE(trailer.getComponent<Rigidbody>()->isKinematic());
  ASSERT_FALSE(y.at("Route").activeSelf());

  ASSERT_GE(reverseUntilHitched(y, tractor), 0) << "the tractor never reached the hitch zone";
  // In the hitch's frame: snapped to the pose (no physics step has run since).
  EXPECT_NEAR(glm::distance(tractor.transform().position(), pose.transform().position()), 0, 1e-4f);
  // The dot product of two unit vectors is 1 when they point the same way, so this compares
  // heading and pitch but not roll.
  EXPECT_NEAR(glm::dot(tractor.transform().forward(), pose.transform().forward()), 1, 1e-5f);
  auto joints = tractor.getComponents<CharacterJoint>();
  ASSERT_EQ(joints.size(), 1u);
  // Used again after the pedal is released, so this same joint has to live through those frames.
  const CharacterJoint& j = *joints[0];
  EXPECT_EQ(j.connectedBody.get(), trailer.getComponent<Rigidbody>());
  // Compared with the component's own field, so moving the anchor in the scene does not break the
  // test.
  EXPECT_EQ(j.anchor, tractor.getComponent<game::AddJoint>()->anchoPosition);
  EXPECT_EQ(j.swing1Limit.limit, 60);
  EXPECT_EQ(j.swing2Limit.limit, -60);
  EXPECT_EQ(j.swing1Limit.bounciness, 0);
  EXPECT_EQ(y.plays("Sounds/jointBeep"), 1);
  EXPECT_FALSE(trailer.getComponent<Rigidbody>()->isKinematic());
  auto& cam = *y.at("Main Camera").getComponent<VehicleCameraController>();
  // After the hitch the camera follows a point on the trailer, with its own distance and height
  // for the longer rig.
  EXPECT_EQ(cam.target.get(), &y.at(std::string(kTrailer) + "/CameraTarget").transform());
  EXPECT_EQ(cam.followDistance, 14);
  EXPECT_EQ(cam.followHeight, 7);
  EXPECT_TRUE(y.at("Route").activeSelf());
  EXPECT_TRUE(tractor.getComponent<game::TrailerScript>()->enabled());
  EXPECT_TRUE(tractor.getComponent<game::WayPointChange>()->enabled());

  y.release("Reverse");
  // Thirty more frames beside the trailer: a zone that was still live could hitch again, giving a
  // second joint or a second beep.
  y.frames(30);
  EXPECT_EQ(tractor.getComponents<CharacterJoint>().size(), 1u) << "the zone is gone: one hitch";
  EXPECT_EQ(y.plays("Sounds/jointBeep"), 1);
  // The collider is gone but the object is not, because at() would throw if the path no longer
  // existed.
  EXPECT_EQ(y.at(std::string(kTrailer) + "/HitchZone").getComponent<BoxCollider>(), nullptr);
  EXPECT_EQ(y.at("Near").getComponent<BoxCollider>(), nullptr);
  EXPECT_TRUE(j.isConnected());
  // The two bodies' anchor points stay within 0.05 of each other, so the joint really holds the
  // trailer to the tractor.
  EXPECT_LT(glm::distance(j.worldAnchor(), j.connectedWorldAnchor()), 0.05f);
  // The route has started: the first waypoint green, the arrow on it, the parking shut.
  EXPECT_EQ(y.at("Main Camera/Arrow").getComponent<game::ArrowLook>()->target.get(), &y.at("Route/WayPoint 0").transform());
  // Shut while waypoints remain; the route test below sees it open after the last one.
  EXPECT_FALSE(y.at("ParkingSpot").getComponent<BoxCollider>()->enabled());
  EXPECT_EQ(y.at("Route/WayPoint 0").getComponent<MeshRenderer>()->materials.front(),
            tractor.getComponent<game::WayPointChange>()->greenMaterial);
  EXPECT_TRUE(y.log.eventsOf("fault").empty());
}

TEST(VehicleYard, TheHitchedRigRunsTheRouteToTheParkingSpot) {
  YardWorld y(0);
  GameObject& tractor = y.at(kTractor);
  GameObject& trailer = y.at(kTrailer);
  ASSERT_GE(reverseUntilHitched(y, tractor), 0);
  y.release("Reverse");
  // Lets the new joint settle before the rig is moved by hand.
  y.frames(20);
  auto& arrow = *y.at("Main Camera/Arrow").getComponent<game::ArrowLook>();
  // The rig moved as one (tractor and trailer by the same step), so the hitch holds.
  auto moveRig = [&](Vec3 to) {
    // Taken once, before the loop moves the tractor. Measured inside the loop, the trailer's shift
    // would come out as zero, because the tractor would already be at the target.
    const Vec3 d = to - tractor.transform().position();
    for (GameObject* o : {&tractor, &trailer}) {
      // Height is left alone, so the wheels stay at the level they had settled at.
      o->transform().setPosition(o->transform().position() + Vec3(d.x, 0, d.z));
      // Clears the speed gained so far, so the rig does not drift away from the spot it was put
      // on.
      o->getComponent<Rigidbody>()->setVelocity(Vec3(0.0f));
    }
    y.frames(4);
  };
  // Entry i is where the arrow should point once waypoint i is taken: after waypoint 0 it is
  // waypoint 1, and after waypoint 2 it is the parking spot.
  const std::vector<std::string> next = {"Route/WayPoint 1", "Route/WayPoint 2", "ParkingSpot"};
  for (int i = 0; i < 3; ++i) {
    GameObject& wp = y.at("Route/WayPoint " + std::to_string(i));
    moveRig(wp.transform().position());
    EXPECT_FALSE(wp.activeSelf()) << i;
    // The count runs over the whole test, so it reads 1, 2 and then 3; a waypoint that fired twice
    // would push it ahead.
    EXPECT_EQ(y.plays("Sounds/starSound"), i + 1);
    EXPECT_EQ(arrow.target.get(), &y.at(next[static_cast<size_t>(i)]).transform()) << i;
    moveRig({-40, 0, 20.0f + 10.0f * i});  // clear of every box
  }
  EXPECT_TRUE(y.at("ParkingSpot").getComponent<BoxCollider>()->enabled());
  EXPECT_TRUE(y.log.eventsOf("fault").empty());
}

TEST(VehicleYard, AGuardedPartTouchingTheWorldEndsTheLevelOnce) {
  // The results field is the expected number of lost-level events. It also gives the number of
  // crash sounds, and 0 means the engine plays on.
  struct Case {
    const char* name;
    const char* tag;
    bool paused, over;
    int results;
  };
  const Case cases[] = {
      {"an untagged crate on the roof", "Untagged", false, false, 1},
      {"a crate with a tag of its own", "maize", false, false, 0},
      {"while paused", "Untagged", true, false, 0},
      {"after the level ended", "Untagged", false, true, 0},
  };
  for (const Case& c : cases) {
    YardWorld y(0);
    GameObject& tractor = y.at(kTractor);
    // The tractor settles and its engine starts before the flags are set.
    y.frames(60);
    AudioSource& engine = *y.at(std::string(kTractor) + "/Engine").getComponent<AudioSource>();
    // Without this, a silent engine after the crash would prove nothing.
    ASSERT_TRUE(engine.isPlaying()) << c.name;
    // Both flags are written in every case, so nothing carries over from the case before.
    GameController::IsGamePaused = c.paused;
    GameController::IsGameOver = c.over;
    // A wide flat crate dropped onto the cab touches the roof guard at several points.
    GameObject& crate = y.world.createObject("Crate");
    crate.setTag(c.tag);
    const Vec3 roof = y.at(std::string(kTractor) + "/Cab/RoofGuard").transform().position();
    crate.transform().setPosition(roof + Vec3(0, 0.6f, 0));
    // The crate is 0.4 high and its centre starts 0.6 above the guard's position, so its underside
    // begins 0.4 above it and has a short fall.
    crate.addComponent<BoxCollider>().setSize({1.2f, 0.4f, 1.2f});
    crate.addComponent<Rigidbody>().setMass(50);
    // Long enough for the crate to land and go on touching, so a count of 1 also shows that
    // repeated contacts do not end the level again.
    y.frames(60);
    EXPECT_EQ(y.count("result", "2"), c.results) << c.name;
    EXPECT_EQ(y.plays("Sounds/crash"), c.results) << c.name;
    EXPECT_EQ(engine.isPlaying(), c.results == 0) << c.name;
    (void)tractor;
  }
}

TEST(VehicleYard, ThePhonesResetButtonPutsATippedVehicleBackOnItsWheels) {
  for (PlatformCode platform : {PlatformCode::Android, PlatformCode::DesktopEditor}) {
    const bool phone = platform == PlatformCode::Android;
    SCOPED_TRACE(phone ? "phone" : "desktop");
    YardWorld y(0, 1280, 720, platform);
    GameObject& tractor = y.at(kTractor);
    y.frames(60);
    GameObject& button = y.at("Canvas/Controls/Reset");
    // The desktop has the reset key instead.
    EXPECT_EQ(button.activeInHierarchy(), phone);
    // The desktop pass ends here, having shown that the button is hidden.
    if (!phone) continue;
    GameController::IsGameOver = true;  // on its roof is no crash here: the panel stays up
    const Vec3 at = tractor.transform().position();
    // Half a turn about z points the up vector straight down, and the 2.5 lift gives the body room
    // to fall onto its roof.
    tractor.transform().setPositionAndRotation(at + Vec3(0, 2.5f, 0), glm::angleAxis(glm::radians(180.0f), Vec3(0, 0, 1)));
    y.frames(120);
    // An up.y of 0.5 is a tilt of 60 degrees, so anything below it is well off the wheels.
    ASSERT_LT(tractor.transform().up().y, 0.5f) << "tipped";
    std::string error;
    ASSERT_TRUE(ui::tap(y.world, "Canvas/Controls/Reset", &error)) << error;
    y.frames(120);
    // 0.99 allows a lean of about 8 degrees.
    EXPECT_GT(tractor.transform().up().y, 0.99f);
    EXPECT_LT(glm::distance(tractor.transform().position(), at), 3.0f) << "upright where it lay";
    // The flag is static and would otherwise stay set for whatever runs next in this process.
    GameController::IsGameOver = false;
  }
}

TEST(VehicleYard, EachChoiceActivatesItsVehicleWithNoSceneFaults) {
  // The order matters: the index is the number stored as the chosen vehicle.
  const char* names[] = {"Tractor Red", "Tractor Green", "Tractor Blue", "Tractor Yellow", "Truck", "Loader"};
  for (int car = 0; car < 6; ++car) {
    YardWorld y(car);
    y.frames(120);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(y.at(std::string("Vehicles/") + names[i]).activeSelf(), i == car) << car << " " << names[i];
    // There are four trailers for six vehicles, so for choices 4 and 5 no index matches and every
    // trailer must be inactive.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(y.at("Trailers/Trailer " + std::to_string(i) + "/trailer").activeSelf(), i == car) << car;
    GameObject& v = y.at(std::string("Vehicles/") + names[car]);
    // Standing on its wheels: body level and off the ground.
    EXPECT_GT(v.transform().up().y, 0.99f) << names[car];
    EXPECT_LT(std::abs(v.transform().position().y), 0.3f) << names[car];
    EXPECT_TRUE(y.log.eventsOf("fault").empty()) << names[car];
    EXPECT_EQ(y.count("result", "2"), 0) << names[car];
    if (car == 4) {
      // The truck's second rear axle is "Extra": it turns as the last placed wheel does.
      const Quat last = y.at("Vehicles/Truck/WheelRRModel").transform().rotation();
      // The absolute value is needed because a quaternion and its negative describe the same
      // rotation.
      for (const char* e : {"Vehicles/Truck/ExtraL", "Vehicles/Truck/ExtraR"})
        EXPECT_NEAR(std::abs(glm::dot(y.at(e).transform().rotation(), last)), 1, 1e-5f) << e;
    }
  }
}

}  // namespace
}  // namespace farm
