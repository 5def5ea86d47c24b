// The animal mission on a small fixture: the test mission scene (level controller, flags,
// pause dialog) with a ground, a cow (character controller, the made "walk" and "idle"
// clips, LoadAnimal), its target marker, a kinematic stand-in for the tractor, a turned load
// bed with "back_body" on it, and the camera pair on "Main Camera". The stick is the
// virtual axes, scripted.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animation.h"
#include "engine/cameras/cameras.h"
#include "engine/input/input.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "level/mission_world.h"
#include "missions/load_animal.h"
#include "physics/builders.h"
#include "vehicle/rotation.h"

namespace farm {
namespace {

using game::GameController;
using game::LoadAnimal;

constexpr float kStep = 1.5f / 60;  // metres a frame at the walk

struct Pen {
  test::MissionWorld m{3};
  GameObject* cow;
  GameObject* target;
  GameObject* tractor;
  GameObject* bed;
  GameObject* backBody;
  GameObject *controls, *arrow, *slope, *joystick;
  LoadAnimal* load;
  Animation* anim;

  explicit Pen(bool unloading = false, int limit = 1, Vec3 cowAt = {0, 0, 0}, Vec3 targetAt = {0, 0, 20}) {
    World& w = m.world;
    Physics::of(w);
    test::makeGround(w);
    GameObject& cam = m.at("Main Camera");
    cam.addComponent<SmoothFollowCamera>();
    cam.addComponent<VehicleCameraController>().setEnabled(false);
    tractor = &test::makeBox(w, "Tractor", {30, 1, 0}, {2, 2, 4}, 1000, true);
    tractor->addComponent<game::Rotation>().setEnabled(false);
    bed = &test::makeBox(w, "Bed", {-20, 1, 5}, {2, 0.3f, 4}, 500, true);
    bed->transform().setEulerAngles({0, 30, 0});
    backBody = &w.createObject("back_body", &bed->transform());
    backBody->transform().setLocalPosition({0, 0.15f, 0});
    controls = &w.createObject("Controls");
    arrow = &w.createObject("Arrow");
    slope = &w.createObject("Ramp");
    joystick = &w.createObject("Joystick");
    controls->setActive(false);
    arrow->setActive(false);
    target = &w.createObject("Target");
    target->transform().setPosition(targetAt);
    target->setActive(false);

    cow = &w.createObject("Cow");
    cow->transform().setPosition(cowAt);
    for (const char* part : {"Leg FL", "Leg FR", "Leg BL", "Leg BR", "Head", "Tail"}) w.createObject(part, &cow->transform());
    auto& cc = cow->addComponent<CharacterController>();
    cc.height = 1.2f;
    cc.radius = 0.4f;
    cc.center = {0, 0.62f, 0};
    anim = &cow->addComponent<Animation>();
    anim->clips = {w.resources().load<AnimationClip>("Animals/walk"), w.resources().load<AnimationClip>("Animals/idle")};
    load = &cow->addComponent<LoadAnimal>();
    load->target = target;
    load->arrow = arrow;
    load->controls = controls;
    load->slope = slope;
    load->unloading = unloading;
    load->limit = limit;
    load->tractor = tractor;
    load->joystik = joystick;
    m.frames(5);  // starts, and the cow settles on the ground
  }
  void stick(float vertical, float horizontal) {
    Input& in = *m.world.get<Input>();
    in.setAxisValue("Vertical", vertical);
    in.setAxisValue("Horizontal", horizontal);
  }
  Vec3 at() const { return cow->transform().position(); }
  float yaw() const { return cow->transform().eulerAngles().y; }
  std::string clip() const { return anim->playingClip() ? anim->playingClip()->name : ""; }
  int completions() const { return m.count("result", "1"); }
};

float turned(float from, float to) { return std::remainder(to - from, 360.0f); }

TEST(LoadAnimalTest, StickThresholdsWalkTurnAndIdle) {
  struct Case {
    float v, h;
    float forward;  // metres along the first facing, over the frames
    float turn;     // degrees
    const char* clip;
  };
  constexpr int N = 40;
  const Case cases[] = {
      {1, 0, N * kStep, 0, "walk"},   {0.31f, 0, N * kStep, 0, "walk"}, {0.3f, 0, 0, 0, "idle"},
      {-1, 0, -N * kStep, 0, "walk"}, {-0.3f, 0, 0, 0, "idle"},         {0, 0.51f, 0, N, "idle"},
      {0, 0.5f, 0, 0, "idle"},        {0, -1, 0, -N, "idle"},           {0.05f, -0.09f, 0, 0, "idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stick " << c.v << ", " << c.h);
    Pen p;
    p.anim->play("idle");  // what plays after the start; a dead stick keeps it
    const Vec3 from = p.at();
    const Vec3 facing = p.cow->transform().forward();
    const float yaw = p.yaw();
    p.stick(c.v, c.h);
    p.m.frames(N);
    EXPECT_NEAR(glm::dot(p.at() - from, facing), c.forward, 0.02f);
    EXPECT_NEAR(p.at().y, from.y, 0.01f);
    EXPECT_NEAR(turned(yaw, p.yaw()), c.turn, 0.01f);
    EXPECT_EQ(p.clip(), c.clip);
  }
}

TEST(LoadAnimalTest, DeadBandKeepsTheWalkAndWalkingTurnsAlongTheWay) {
  Pen p;
  p.stick(1, 0);
  p.m.frames(10);
  ASSERT_EQ(p.clip(), "walk");
  const Vec3 from = p.at();
  p.stick(0.2f, 0);  // between the dead zone and the walk: nothing changes
  p.m.frames(30);
  EXPECT_EQ(p.clip(), "walk");
  EXPECT_LT(glm::length(p.at() - from), 0.01f);

  const float yaw = p.yaw();
  p.stick(1, 1);  // forwards and right at once: an arc, one degree a frame
  p.m.frames(90);
  EXPECT_NEAR(turned(yaw, p.yaw()), 90, 0.01f);
  EXPECT_NEAR(glm::length(p.at() - from), 90 * kStep * 2 * std::sin(glm::radians(45.0f)) / glm::radians(90.0f), 0.03f);
}

TEST(LoadAnimalTest, FallsAtConstantSpeedOnlyWithoutWalkInput) {
  Pen p(false, 1, {0, 8, 0});  // starts in the air: five frames of falling already
  const float y0 = p.at().y;
  p.stick(1, 0);  // a walk replaces the whole move: no fall
  p.m.frames(20);
  EXPECT_NEAR(p.at().y, y0, 1e-3f);
  p.stick(0, 0);
  p.m.frames(30);
  EXPECT_NEAR(p.at().y, y0 - 30 * 9.8f / 60, 0.01f);  // a speed, not an acceleration
}

TEST(LoadAnimalTest, PausedOrOverTheAnimalStaysPut) {
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "paused" : "level over");
    Pen p;
    p.m.runUntilStarted();
    if (pause) p.m.tap("Canvas/PauseButton");
    else p.m.result(2);
    const Vec3 from = p.at();
    const float yaw = p.yaw();
    p.stick(1, 1);  // the turn counts frames, not time: it must stop too
    p.m.frames(30);
    EXPECT_LT(glm::length(p.at() - from), 1e-4f);
    EXPECT_NEAR(turned(yaw, p.yaw()), 0, 1e-3f);
  }
}

TEST(LoadAnimalTest, LoadingArrivalInOneFrameThenRidesTheBed) {
  // Walking into the limit of a target on the bed: the frame the distance drops below it.
  Pen p(false, 1, {-20, 0, 0}, {-20, 0, 1.6f});
  p.stick(1, 0);  // held through the arrival
  int frames = 0;
  Vec3 before{0.0f};
  while (!p.load->loaded() && frames++ < 200) {
    before = p.at();
    p.m.frames(1);
  }
  ASSERT_TRUE(p.load->loaded());
  EXPECT_LT(glm::length(p.at() - before), 1e-4f);  // position kept; the last move did nothing
  EXPECT_EQ(p.cow->transform().parent(), &p.backBody->transform());
  EXPECT_LT(std::abs(glm::dot(p.cow->transform().localRotation(), Quat(1, 0, 0, 0))) - 1, 1e-5f);
  EXPECT_NEAR(turned(30, p.yaw()), 0, 0.01f);  // faces the bed's forward
  GameObject& cam = p.m.at("Main Camera");
  EXPECT_FALSE(cam.getComponent<SmoothFollowCamera>()->enabled());
  EXPECT_TRUE(cam.getComponent<VehicleCameraController>()->enabled());
  EXPECT_FALSE(p.tractor->getComponent<Rigidbody>()->isKinematic());
  EXPECT_TRUE(p.tractor->getComponent<game::Rotation>()->enabled());
  EXPECT_TRUE(p.controls->activeSelf());
  EXPECT_TRUE(p.arrow->activeSelf());
  EXPECT_FALSE(p.joystick->activeSelf());
  EXPECT_FALSE(p.slope->activeSelf());
  EXPECT_FALSE(p.target->activeSelf());
  EXPECT_FALSE(p.cow->getComponent<CharacterController>()->enabled());
  EXPECT_FALSE(p.load->enabled());
  EXPECT_EQ(p.clip(), "idle");

  // The bed drives off and turns: the cow keeps its place on it.
  const Vec3 local = p.cow->transform().localPosition();
  p.bed->transform().setPositionAndRotation({5, 1, 40}, eulerDegrees({0, 120, 0}));
  p.m.frames(30);
  EXPECT_LT(glm::length(p.cow->transform().localPosition() - local), 1e-4f);
  EXPECT_LT(glm::length(p.at() - p.backBody->transform().transformPoint(local)), 1e-3f);
  EXPECT_NEAR(turned(120, p.yaw()), 0, 0.01f);
}

TEST(LoadAnimalTest, UnloadingReportsOnce3sAfterArrival) {
  struct Case {
    const char* name;
    int limit;
    bool pauseAtReport;  // the pause flag up in the frames the first report comes due
    bool timeOut;        // the level ends 2 s after arrival
    int completions;
  };
  const Case cases[] = {
      {"arrives", 1, false, false, 1},
      {"paused as the report comes due", 1, true, false, 1},
      {"time out within the 3 s", 1, false, true, 0},
      {"limit 0 never arrives", 0, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pen p(true, c.limit);
    p.m.runUntilStarted();
    p.m.log.clear();
    p.stick(0, 0);
    p.target->transform().setPosition(p.at() + Vec3(0, 0, 0.5f));  // the cow is there
    p.m.frames(1);
    const double arrived = p.m.world.time().timeSinceLevelLoadAsDouble();
    EXPECT_EQ(p.joystick->activeSelf(), c.limit == 0);
    EXPECT_EQ(p.target->activeSelf(), c.limit == 0);
    if (c.timeOut) {
      p.m.runTo(arrived + 2);
      p.m.result(2);
    } else {
      p.m.runTo(arrived + 2.95);
      EXPECT_EQ(p.completions(), 0);
      if (c.pauseAtReport) {
        // As a pause pressed in the frame the call comes due: it finds the flag up.
        GameController::IsGamePaused = true;
        p.m.runTo(arrived + 3.1);
        EXPECT_EQ(p.completions(), 0);
        GameController::IsGamePaused = false;
      }
      p.m.frames(6);
    }
    EXPECT_EQ(p.completions(), c.completions);
    p.m.frames(5 * 60);
    EXPECT_EQ(p.completions(), c.completions);
  }
}

}  // namespace
}  // namespace farm
