// Character controller moves and character joint limits.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/character.h"
#include "physics/builders.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Moves a capsule-like walker through small scenes and checks where it ends up, then swings a bar
// on a `CharacterJoint` against its limit. The walker's position changes through `move()` calls,
// with no frames run in between, so distances follow from the number and size of the moves.
// Walking pairs each forward move with a small downward one, which keeps the walker on the ground.
// The joint test does need frames, since the solver has to act on the bar.
class CharacterTest : public testing::Test {
 protected:
  void SetUp() override { test::registerAllTypes(); }
  World w;
  // With a height of 1 the walker stands with its centre at y = 0.5; tests place it at 0.55, just
  // clear of the ground.
  CharacterController& walker(Vec3 at) {
    GameObject& o = w.createObject("Animal");
    o.transform().setPosition(at);
    auto& c = o.addComponent<CharacterController>();
    c.height = 1.0f;
    c.radius = 0.3f;
    c.stepOffset = 0.3f;
    c.slopeLimit = 45;
    return c;
  }
  GameObject& block(Vec3 at, Vec3 size, Vec3 eulerDeg = Vec3(0.0f)) {
    GameObject& o = w.createObject("Block");
    o.transform().setPositionAndRotation(at, eulerDegrees(eulerDeg));
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  // Walks along +z in small moves with a little gravity, as an animal's behaviour does.
  Vec3 walk(CharacterController& c, float distance, int moves = 100) {
    // The downward move comes last, so `isGrounded()` read after a walk speaks of a move towards
    // the ground.
    for (int i = 0; i < moves; ++i) {
      c.move({0, 0, distance / static_cast<float>(moves)});
      c.move({0, -0.1f, 0});
    }
    return c.transform().position();
  }
};

TEST_F(CharacterTest, WalksOnFlatGroundAndStandsOnIt) {
  test::makeGround(w);
  CharacterController& c = walker({0, 0.55f, 0});
  const Vec3 end = walk(c, 3);
  EXPECT_NEAR(end.z, 3.0f, 0.01f);
  EXPECT_NEAR(end.y, 0.5f, 0.1f);
  EXPECT_TRUE(c.isGrounded());
}

TEST_F(CharacterTest, StopsAtWallsAndSlidesAlongThem) {
  test::makeGround(w);
  block({0, 1, 2}, {10, 2, 0.5f});
  CharacterController& c = walker({0, 0.55f, 0});
  Vec3 end = walk(c, 4);
  // The wall's near face is at 2 - 0.25 = 1.75. A radius of 0.3 stops the centre near 1.45, inside
  // the 1.3 to 1.5 allowed.
  EXPECT_LT(end.z, 1.75f - 0.25f);
  EXPECT_GT(end.z, 1.3f);
  // A walk ends with a downward move, whose flags need not name a side, so one more push into the
  // wall is tried if they do not.
  EXPECT_TRUE(c.collisionFlags() & kCollidedSides || c.move({0, 0, 0.1f}) & kCollidedSides);
  // A diagonal push into the wall keeps the sideways part.
  const float x0 = c.transform().position().x;
  // Fifty moves of 0.02 make 1 m sideways, and the wall must take none of it.
  for (int i = 0; i < 50; ++i) c.move({0.02f, 0, 0.02f});
  EXPECT_NEAR(c.transform().position().x - x0, 1.0f, 0.05f);
  EXPECT_LT(c.transform().position().z, 1.75f - 0.25f);
}

TEST_F(CharacterTest, ClimbsLowStepsAndGentleSlopesOnly) {
  // Standing height is 0.5 on the ground; after 3 m the walker should be within [lo, hi].
  struct Case {
    const char* name;
    Vec3 at, size, euler;
    float lo, hi;
  };
  // The 0.2 step is below the 0.3 step offset and raises the centre to about 0.7, while the 0.6
  // step is too high and leaves it near 0.5. The ramps lie on either side of the 45 degree limit.
  // A negative pitch lifts the +z end, so the walker meets each ramp at its low end.
  const Case cases[] = {
      {"step of 0.2", {0, 0.1f, 3}, {4, 0.2f, 2}, {0, 0, 0}, 0.65f, 0.8f},
      {"step of 0.6", {0, 0.3f, 3}, {4, 0.6f, 2}, {0, 0, 0}, 0.45f, 0.6f},
      {"ramp of 25 degrees", {0, 1.2f, 4}, {4, 0.2f, 6}, {-25, 0, 0}, 0.9f, 2.0f},
      // At most onto the ramp's foot, as onto any low step.
      {"ramp of 60 degrees", {0, 2.5f, 4}, {4, 0.2f, 6}, {-60, 0, 0}, 0.45f, 0.8f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    World world;
    GameObject& g = world.createObject("Ground");
    g.transform().setPosition({0, -0.5f, 0});
    g.addComponent<BoxCollider>().setSize({50, 1, 50});
    GameObject& b = world.createObject("Obstacle");
    b.transform().setPositionAndRotation(k.at, eulerDegrees(k.euler));
    b.addComponent<BoxCollider>().setSize(k.size);
    GameObject& o = world.createObject("Animal");
    o.transform().setPosition({0, 0.55f, 0});
    auto& c = o.addComponent<CharacterController>();
    c.height = 1.0f, c.radius = 0.3f, c.stepOffset = 0.3f, c.slopeLimit = 45;
    // 120 moves of 0.025 make 3 m, which ends in the middle of a step reaching from z = 2 to 4.
    for (int i = 0; i < 120; ++i) {
      c.move({0, 0, 0.025f});
      c.move({0, -0.05f, 0});
    }
    const Vec3 end = o.transform().position();
    EXPECT_GT(end.y, k.lo) << end.z;
    EXPECT_LT(end.y, k.hi) << end.z;
  }
}

TEST_F(CharacterTest, FallsThroughAirUntilItLands) {
  test::makeGround(w);
  CharacterController& c = walker({0, 3, 0});
  int moves = 0;
  // The drop from 3 to 0.5 takes 2.5 / 0.163, or about 15.3 moves, so landing is expected on the
  // 16th. The cap ends the loop if the walker never lands.
  while (!c.isGrounded() && moves < 100) {
    c.move({0, -0.163f, 0});
    ++moves;
  }
  EXPECT_NEAR(c.transform().position().y, 0.5f, 0.1f);
  EXPECT_GE(moves, 14);
  EXPECT_LE(moves, 17);
}

TEST_F(CharacterTest, JointHoldsTheAnchorAndLimitsTheSwing) {
  test::makeGround(w);
  GameObject& post = test::makeBox(w, "Post", {0, 3, 0}, Vec3(0.5f), 1, true);
  GameObject& bar = test::makeBox(w, "Bar", {0, 3, -2}, {0.3f, 0.3f, 3.5f}, 20);
  bar.getComponent<Rigidbody>()->setUseGravity(false);
  auto& j = post.addComponent<CharacterJoint>();
  j.connectedBody = Ref<Rigidbody>(bar.getComponent<Rigidbody>());
  // The anchor is on the post's back face, at z = -0.25 in the world. The bar is 3.5 long and
  // centred at z = -2, so its front end touches the same point and the joint starts without
  // strain.
  j.anchor = {0, 0, -0.25f};
  j.swing1Limit.limit = 60;
  j.swing2Limit.limit = -60;  // a negative swing mirrors the positive one
  test::runFrames(w, 5);
  ASSERT_TRUE(j.isConnected());
  // Turn the bar hard about the vertical: the swing limit stops it at 60 degrees.
  for (int i = 0; i < 120; ++i) {
    bar.getComponent<Rigidbody>()->addTorque({0, 400, 0});
    test::runFrames(w, 1);
  }
  const Vec3 f = bar.transform().forward();
  // The bar starts pointing along +z, where this angle is 0. Only the size of the swing is
  // compared, not its direction.
  const float yaw = glm::degrees(std::atan2(f.x, f.z));
  EXPECT_NEAR(std::fabs(yaw), 60.0f, 4.0f);
  // Both ends of the joint must still meet while the torque presses the bar against its limit.
  EXPECT_LT(glm::distance(j.worldAnchor(), j.connectedWorldAnchor()), 0.02f);

  // Without the joint the bar is free.
  w.destroy(j);
  test::runFrames(w, 2);
  const Vec3 before = bar.transform().position();
  // Gravity is off for the bar, so this push alone moves it: 3 m/s for half a second is 1.5 m,
  // more than the 1 m asked for, where the joint would have held it back.
  bar.getComponent<Rigidbody>()->setVelocity({0, -3, 0});
  test::runFrames(w, 30);
  EXPECT_LT(bar.transform().position().y, before.y - 1.0f);
}

}  // namespace
}  // namespace farm
