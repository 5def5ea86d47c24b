// Follow cameras: mode switching and convergence behind the target.
#include <gtest/gtest.h>

#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Tries the follow cameras in a bare World with no scene file. The mode test calls the switch by
// name through the world, starting from SmoothFollow, so the first call already has to wrap round
// to Fixed. The other two run frames and compare the camera's final position with one known
// beforehand.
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
  struct Case {
    const char* name;
    bool smoothScript;
    int mode;
    int frames;
  };
  // The smoothed cameras get 400 frames to settle, while the fixed one must be in place after a
  // single frame. The mode number is not used in the smooth-follow script case.
  for (const Case& k : {Case{"smooth-follow script", true, 0, 400}, Case{"controller smooth", false, 1, 400}, Case{"controller fixed", false, 0, 1}}) {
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
    // The target faces +x, so behind it means a smaller x: 3 - 9.5 = -6.5. The height is 1 + 5 = 6
    // and z stays at 4.
    EXPECT_NEAR(p.x, 3 - 9.5f, 0.05f);
    EXPECT_NEAR(p.y, 1 + 5.0f, 0.05f);
    EXPECT_NEAR(p.z, 4, 0.05f);
    const Vec3 look = glm::normalize(Vec3(3, 1, 4) - p);
    // A dot product above 0.9999 allows the view to be off by about 0.8 degrees.
    EXPECT_GT(glm::dot(cam.transform().forward(), look), 0.9999f);
  }
}

TEST(Cameras, SmoothFollowWithoutTargetStaysPut) {
  test::registerAllTypes();
  World w;
  GameObject& cam = w.createObject("Main Camera");
  cam.transform().setPosition({1, 2, 3});
  cam.addComponent<SmoothFollowCamera>();
  test::runFrames(w, 10);
  // Compared exactly, since without a target even a tiny drift would be wrong.
  EXPECT_EQ(cam.transform().position(), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace farm
