/*
 * Plays clips on small object trees and checks the pose after a counted number of frames. Most
 * tests use one hand-made clip whose values at any time can be worked out by head, with the rig's
 * object names matching the paths in its curves. The first frame after play shows time 0, so n + 1
 * frames are run to see the clip at n / 60 s. The last test loads the made animal clips through
 * the resources instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animation.h"
#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using test::kFrame;

// A swing of the "Arm" child from 0 to 90 degrees about x in 1 s and back in the next.
std::shared_ptr<AnimationClip> armSwing(const char* name = "swing") {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = 2;
  c->curves.push_back({"Arm", AnimationCurve::Property::LocalEulerAngles, {{0, {0, 0, 0}}, {1, {90, 0, 0}}, {2, {0, 0, 0}}}});
  // The hand only ever moves down, so its height tells the two halves of the swing apart. The arm
  // is at 45 degrees at both 0.5 s and 1.5 s, but the hand is at -1.5 and then -2.5.
  c->curves.push_back({"Arm/Hand", AnimationCurve::Property::LocalPosition, {{0, {0, -1, 0}}, {2, {0, -3, 0}}}});
  return c;
}

struct Rig {
  World world;
  GameObject* root;
  Transform* arm;
  Transform* hand;
  Animation* anim;
  explicit Rig(std::vector<std::shared_ptr<AnimationClip>> clips) {
    root = &world.createObject("Animal");
    arm = &world.createObject("Arm", &root->transform()).transform();
    hand = &world.createObject("Hand", arm).transform();
    anim = &root->addComponent<Animation>();
    // Off, so that nothing moves until a test calls play and frame counts start from there.
    anim->playAutomatically = false;
    anim->clips = std::move(clips);
  }
  float armAngle() const {
    // The x angle in (-180, 180]: Euler readback lands in [0, 360).
    float a = arm->localEulerAngles().x;
    // A readback of 350 becomes -10, so a tiny negative angle stays near 0 in the comparisons.
    return a > 180 ? a - 360 : a;
  }
  void frames(int n) { test::runFrames(world, n); }
};

TEST(AnimationTest, PoseAtKnownTimesInEachWrapMode) {
  // Frame k after play shows the clip at k / 60 s, wrapped by the mode.
  struct Case {
    WrapMode mode;
    int frames;
    float angle, handY;
    bool playing;
  };
  // Once and ClampForever both rest on the last keys after 2.5 s, arm 0 and hand -3; only
  // isPlaying tells them apart.
  const Case cases[] = {
      {WrapMode::Loop, 0, 0, -1, true},           {WrapMode::Loop, 30, 45, -1.5f, true},
      {WrapMode::Loop, 60, 90, -2, true},         {WrapMode::Loop, 150, 45, -1.5f, true},  // 2.5 s wraps to 0.5 s
      {WrapMode::Once, 150, 0, -3, false},        {WrapMode::ClampForever, 150, 0, -3, true},
      {WrapMode::PingPong, 150, 45, -2.5f, true},  // 2.5 s runs back to 1.5 s
  };
  for (const Case& c : cases) {
    Rig r({armSwing()});
    r.anim->wrapMode = c.mode;
    ASSERT_TRUE(r.anim->play("swing"));
    r.frames(c.frames + 1);  // the first frame is frame 0 of the clip
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << ", frame " << c.frames);
    EXPECT_NEAR(r.armAngle(), c.angle, 0.05f);
    EXPECT_NEAR(r.hand->localPosition().y, c.handY, 1e-3f);
    EXPECT_EQ(r.anim->isPlaying(), c.playing);
  }
}

TEST(AnimationTest, PlayingThePlayingClipContinuesAndAnotherRestarts) {
  Rig r({armSwing("walk"), armSwing("idle")});
  r.anim->wrapMode = WrapMode::Loop;
  // 31 frames reach 30 / 60 = 0.5 s, hence 45 degrees. If play restarted the clip each time, the
  // arm would still be at 0.
  for (int i = 0; i < 31; ++i) {
    // As a behaviour does from its update, every frame.
    ASSERT_TRUE(r.anim->play("walk"));
    r.frames(1);
  }
  EXPECT_NEAR(r.armAngle(), 45, 0.05f);
  EXPECT_TRUE(r.anim->isPlaying("walk"));
  ASSERT_NE(r.anim->playingClip(), nullptr);
  EXPECT_EQ(r.anim->playingClip()->name, "walk");

  r.anim->play("idle");
  r.frames(1);
  EXPECT_TRUE(r.anim->isPlaying("idle"));
  EXPECT_FALSE(r.anim->isPlaying("walk"));
  EXPECT_NEAR(r.armAngle(), 0, 0.05f);  // from its start
  EXPECT_NEAR(r.anim->time(), 0, 1e-6f);
}

TEST(AnimationTest, ScaledTimeHoldsThePoseWhilePaused) {
  Rig r({armSwing()});
  r.anim->wrapMode = WrapMode::Loop;
  r.anim->play("swing");
  r.frames(31);
  r.world.time().setTimeScale(0);
  r.frames(40);
  EXPECT_NEAR(r.armAngle(), 45, 0.05f);
  r.world.time().setTimeScale(1);
  // The 40 frames at scale 0 add nothing, so 15 more bring the clip from 0.5 s to 0.75 s: 0.75 *
  // 90 = 67.5 degrees.
  r.frames(15);
  EXPECT_NEAR(r.armAngle(), 67.5f, 0.05f);
}

TEST(AnimationTest, MissingClipsAndPartsAreWarnedAndPlayGoesOn) {
  Log::Capture log;
  Log::setQuiet(true);
  auto clip = armSwing();
  clip->curves.push_back({"Tail", AnimationCurve::Property::LocalEulerAngles, {{0, {0, 30, 0}}}});
  Rig r({clip});
  EXPECT_FALSE(r.anim->play("gallop"));
  // The second request fails as well but must not warn again, just as the "Tail" curve warns once
  // over 31 frames.
  EXPECT_FALSE(r.anim->play("gallop"));
  EXPECT_FALSE(r.anim->isPlaying());
  ASSERT_TRUE(r.anim->play("swing"));  // the rig has no "Tail": the rest still plays
  r.anim->wrapMode = WrapMode::Loop;
  r.frames(31);
  EXPECT_NEAR(r.armAngle(), 45, 0.05f);
  int gallop = 0, tail = 0;
  for (const std::string& w : log.messages()) {
    gallop += w.find("\"gallop\"") != std::string::npos;
    tail += w.find("\"Tail\"") != std::string::npos;
  }
  EXPECT_EQ(gallop, 1);
  EXPECT_EQ(tail, 1);
  Log::setQuiet(false);
}

TEST(AnimationTest, DefaultClipPlaysAutomaticallyWhenLive) {
  World w;
  GameObject& o = w.createObject("Animal");
  w.createObject("Arm", &o.transform());
  GameObject& holder = w.createObject("Holder");
  holder.setActive(false);
  // Under an inactive parent the object is not live, so the component added next must hold back
  // its automatic play.
  o.transform().setParent(&holder.transform());
  auto& anim = o.addComponent<Animation>();
  anim.clip = armSwing();
  test::runFrames(w, 3);
  EXPECT_FALSE(anim.isPlaying());  // not live yet
  holder.setActive(true);
  // Checked without running a frame: activating the parent is itself enough to start the default
  // clip.
  EXPECT_TRUE(anim.isPlaying("swing"));
  EXPECT_EQ(Animations::of(w).liveCount(), 1u);
  holder.setActive(false);
  EXPECT_EQ(Animations::of(w).liveCount(), 0u);
}

TEST(AnimationTest, MadeAnimalClipsLoopSeamlesslyAndIdleStraightensTheLegs) {
  World w;
  ui::registerUiResources(w.resources());
  registerAssetResources(w.resources());
  auto walk = w.resources().load<AnimationClip>("Animals/walk");
  auto idle = w.resources().load<AnimationClip>("Animals/idle");
  ASSERT_TRUE(walk && idle);
  EXPECT_EQ(walk, w.resources().load<AnimationClip>("Animals/walk"));  // one path, one object
  for (const auto& clip : {walk, idle}) {
    EXPECT_EQ(clip->wrapMode, WrapMode::Loop);
    for (const AnimationCurve& c : clip->curves) {
      SCOPED_TRACE(clip->name + " " + c.path);
      // Equal values at both ends mean that a loop wraps without a jump.
      const Vec3 a = c.evaluate(0), b = c.evaluate(clip->length);
      EXPECT_LT(glm::length(a - b), 1e-4f);
    }
  }
  EXPECT_EQ(walk->name, "walk");
  EXPECT_EQ(idle->name, "idle");

  GameObject& cow = w.createObject("Cow");
  Transform* legs[4];
  const char* names[4] = {"Leg FL", "Leg FR", "Leg BL", "Leg BR"};
  for (int i = 0; i < 4; ++i) legs[i] = &w.createObject(names[i], &cow.transform()).transform();
  w.createObject("Head", &cow.transform());
  w.createObject("Tail", &cow.transform());
  auto& anim = cow.addComponent<Animation>();
  anim.clips = {walk, idle};
  anim.wrapMode = WrapMode::Loop;
  anim.play("walk");
  // The 13th frame shows the clip at 12 / 60 = 0.2 s.
  test::runFrames(w, 13);  // a quarter stride: legs out, diagonal pairs together
  const float fl = legs[0]->localEulerAngles().x, br = legs[3]->localEulerAngles().x;
  // std::remainder folds angles into -180 to 180, so 330 counts as -30 and its size can be tested.
  // Below, a difference of 0 means two legs swing together, and a sum of 0 that they swing
  // opposite ways.
  EXPECT_GT(std::abs(std::remainder(fl, 360.0f)), 20);
  EXPECT_NEAR(std::remainder(fl - br, 360.0f), 0, 0.1f);
  EXPECT_NEAR(std::remainder(fl + legs[1]->localEulerAngles().x, 360.0f), 0, 0.1f);
  anim.play("idle");
  // One frame is enough because a new clip starts at its beginning at once, without blending out
  // of the walk.
  test::runFrames(w, 1);
  for (Transform* leg : legs) EXPECT_NEAR(std::remainder(leg->localEulerAngles().x, 360.0f), 0, 1e-3f);
}

}  // namespace
}  // namespace farm
