// Follow cameras: mode switching, convergence behind the target, and never letting scenery
// hide the target.
#include <gtest/gtest.h>

#include <functional>

#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Drives two follow cameras, the smooth-follow script and the vehicle camera controller, and
// checks where they come to rest, how they react to scenery and what they do without a target.
// Most checks run enough frames for the camera to settle, change one thing, run a few more and
// measure again. WallScene supplies the shared setup, in which the undisturbed distance is the
// square root of 125. Types are registered first, because the mode switch is called by its name.
// This first test starts in smooth follow, so three switches pass through both modes and wrap.
TEST(Cameras, ChangeModesWrapsBetweenFixedAndSmoothFollow) {
  test::registerAllTypes();
  World w;
  auto& c = w.createObject("Main Camera").addComponent<VehicleCameraController>();
  const VehicleCameraController::Mode expected[] = {VehicleCameraController::Fixed, VehicleCameraController::SmoothFollow,
                                                    VehicleCameraController::Fixed};
  ASSERT_EQ(c.mode, VehicleCameraController::SmoothFollow);
  for (auto m : expected) {
    ASSERT_TRUE(w.callMethod(c, "Change_Modes"));
    EXPECT_EQ(c.mode, m);
  }
}

TEST(Cameras, FollowCamerasSettleBehindAndAboveTheTargetLookingAtIt) {
  test::registerAllTypes();
  // The mode is cast to the controller's enum and plays no part when smoothScript is set. Smooth
  // cameras get 400 frames to converge, while the fixed one must be in place after one.
  struct Case {
    const char* name;
    bool smoothScript;
    int mode;
    int frames;
  };
  for (const Case& k : {Case{"smooth-follow script", true, 0, 400}, Case{"controller smooth", false, 1, 400},
                        Case{"controller fixed", false, 0, 1}}) {
    SCOPED_TRACE(k.name);
    World w;
    GameObject& target = w.createObject("Target");
    target.transform().setPositionAndRotation({3, 1, 4}, glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));  // facing +x
    GameObject& cam = w.createObject("Main Camera");
    cam.transform().setPosition({0, 20, -30});
    if (k.smoothScript) {
      auto& s = cam.addComponent<SmoothFollowCamera>();
      s.setTarget(&target.transform());
      s.distance = 9.5f;
      s.height = 5;
    } else {
      auto& c = cam.addComponent<VehicleCameraController>();
      c.target = Ref<Transform>(&target.transform());
      c.followDistance = 9.5f;
      c.followHeight = 5;
      c.mode = static_cast<VehicleCameraController::Mode>(k.mode);
    }
    test::runFrames(w, k.frames);
    const Vec3 p = cam.transform().position();
    // The target at (3, 1, 4) faces +x, so 9.5 behind and 5 above it is (-6.5, 6, 4).
    EXPECT_NEAR(p.x, 3 - 9.5f, 0.05f);
    EXPECT_NEAR(p.y, 1 + 5.0f, 0.05f);
    EXPECT_NEAR(p.z, 4, 0.05f);
    const Vec3 look = glm::normalize(Vec3(3, 1, 4) - p);
    // 0.9999 allows the view to be off by less than one degree.
    EXPECT_GT(glm::dot(cam.transform().forward(), look), 0.9999f);
  }
}

// A vehicle at the origin facing +z (its pivot 1 m above its body) and a follow camera that
// wants to be 10 m behind and 5 m above the pivot, at (0, 6, -10).
struct WallScene {
  // Declared first because the references below are initialised from it, and members are built in
  // order of declaration.
  World w;
  GameObject& vehicle = w.createObject("Vehicle");
  GameObject& pivot = w.createObject("CameraPivot");
  GameObject& cam = w.createObject("Main Camera");

  explicit WallScene(bool smoothScript) {
    vehicle.addComponent<BoxCollider>().setSize({2, 2, 4});
    // Kinematic, so it does not fall and the expected distances stay constant.
    vehicle.addComponent<Rigidbody>().setKinematic(true);
    pivot.transform().setParent(&vehicle.transform());
    pivot.transform().setLocalPosition({0, 1, 0});
    // Starts on the spot the follow wants, so little settling is needed.
    cam.transform().setPosition({0, 6, -10});
    if (smoothScript) {
      auto& s = cam.addComponent<SmoothFollowCamera>();
      s.setTarget(&pivot.transform());
      s.distance = 10;
      s.height = 5;
    } else {
      auto& c = cam.addComponent<VehicleCameraController>();
      c.target = Ref<Transform>(&pivot.transform());
      c.followDistance = 10;
      c.followHeight = 5;
      c.mode = VehicleCameraController::Fixed;
    }
  }
  // A static box across the line of sight, 5 m behind the vehicle.
  GameObject& wall(Vec3 size = {12, 12, 0.5f}, const char* name = "Wall") {
    GameObject& o = w.createObject(name);
    // The midpoint between the pivot at (0, 1, 0) and the camera at (0, 6, -10), so the box is
    // centred on the line of sight.
    o.transform().setPosition({0, 3.5f, -5});
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  // With nothing in the way this is the square root of 10 * 10 + 5 * 5, about 11.18.
  float reach() const { return glm::distance(cam.transform().position(), pivot.transform().position()); }
  // Takes all hits along the line instead of the nearest, since the vehicle's own collider may
  // come first and would mask a wall behind it. Hits within the vehicle's hierarchy do not count.
  bool seen() {
    const Vec3 from = pivot.transform().position(), to = cam.transform().position();
    for (const RaycastHit& h : Physics::of(w).raycastAll(from, to - from, glm::distance(from, to), kDefaultRaycastMask, false))
      if (!h.collider->transform().isChildOf(vehicle.transform())) return false;
    return true;
  }
};

TEST(Cameras, FollowCamerasComeInFrontOfAWallAndEaseBackOutWhenItGoes) {
  test::registerAllTypes();
  for (bool smoothScript : {true, false}) {
    SCOPED_TRACE(smoothScript ? "smooth-follow script" : "vehicle camera, fixed");
    WallScene s(smoothScript);
    test::runFrames(s.w, 60);
    ASSERT_NEAR(s.reach(), std::sqrt(125.0f), 0.05f) << "no wall: where the follow puts it";
    GameObject& wall = s.wall();
    // A single frame: coming in has to be immediate, while going out is eased.
    test::runFrames(s.w, 1);
    EXPECT_TRUE(s.seen()) << "in front of the wall on the frame it appears";
    // The wall is centred halfway along the line, so a camera in front of it is less than half the
    // full distance away.
    EXPECT_LT(s.reach(), std::sqrt(125.0f) / 2);
    // Coming in has a floor, with a small allowance for rounding.
    EXPECT_GT(s.reach(), ClearView::kNearest - 1e-3f);
    const Vec3 look = glm::normalize(s.pivot.transform().position() - s.cam.transform().position());
    EXPECT_GT(glm::dot(s.cam.transform().forward(), look), 0.9999f) << "still looking at the target";
    test::runFrames(s.w, 30);
    EXPECT_TRUE(s.seen()) << "stays in while the wall stands";

    wall.setActive(false);
    // Read after the wall is switched off but before the next frame, as the starting point for the
    // way out.
    const float in = s.reach();
    test::runFrames(s.w, 1);
    EXPECT_GT(s.reach(), in);
    EXPECT_LT(s.reach(), in + 1.0f) << "back out smoothly, not in one jump";
    test::runFrames(s.w, 180);
    EXPECT_NEAR(s.reach(), std::sqrt(125.0f), 0.01f) << "all the way back out";
    // Shows that the follow kept its own height while pulled in, instead of continuing from the
    // lowered camera position.
    EXPECT_NEAR(s.cam.transform().position().y, 6, 0.01f) << "the follow's height did not sag while pulled in";
  }
}

TEST(Cameras, WhatCannotHideTheVehicleLeavesTheCameraOut) {
  test::registerAllTypes();
  struct Case {
    const char* name;
    // Runs once the camera has settled, so any change in distance comes from what it adds.
    std::function<void(WallScene&)> make;
  };
  const Case cases[] = {
      {"a trigger volume", [](WallScene& s) { s.wall().getComponent<BoxCollider>()->setTrigger(true); }},
      {"a post",
       [](WallScene& s) {
         // Lies on the line of sight like the wall, but is too narrow to hide the vehicle; the
         // trunk below is a wider case of the same.
         s.wall({0.3f, 12, 0.3f}, "Post");
       }},
      {"a tree trunk",
       [](WallScene& s) {
         s.wall({0.8f, 12, 0.8f}, "Trunk");
       }},
      {"the vehicle's own long load",
       [](WallScene& s) {
         GameObject& load = s.wall({6, 6, 0.5f}, "Load");
         // As a child of the vehicle, the box counts as part of it, although it is wide enough to
         // block the view.
         load.transform().setParent(&s.vehicle.transform());
       }},
      {"the trailer jointed to it",
       [](WallScene& s) {
         GameObject& trailer = s.wall({6, 6, 0.5f}, "Trailer");
         // Kinematic, so it neither falls nor is dragged out of the line of sight by the joint.
         trailer.addComponent<Rigidbody>().setKinematic(true);
         // The trailer is not a child of the vehicle, so the joint is what links the two.
         s.vehicle.addComponent<CharacterJoint>().connectedBody = Ref<Rigidbody>(trailer.getComponent<Rigidbody>());
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WallScene s(true);
    test::runFrames(s.w, 60);
    k.make(s);
    test::runFrames(s.w, 5);
    EXPECT_NEAR(s.reach(), std::sqrt(125.0f), 0.05f);
    // Asks the camera directly, since a very small pull could hide within the distance tolerance.
    EXPECT_FALSE(s.cam.getComponent<SmoothFollowCamera>()->view().pulledIn());
  }
}

TEST(Cameras, SmoothFollowWithoutTargetStaysPut) {
  test::registerAllTypes();
  World w;
  GameObject& cam = w.createObject("Main Camera");
  cam.transform().setPosition({1, 2, 3});
  cam.addComponent<SmoothFollowCamera>();
  test::runFrames(w, 10);
  // Exact equality: without a target there must be no drift at all.
  EXPECT_EQ(cam.transform().position(), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace farm
