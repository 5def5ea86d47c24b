// The silage staging on a small fixture: the test mission scene (its level controller, flags
// and pause dialog) with a `ControlManager` beside the controller, the fade overlay, a
// growing load with its falling silage, and a kinematic box for the tractor.
#include <gtest/gtest.h>

#include "engine/cameras/cameras.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/vehicles/vehicles.h"
#include "level/mission_world.h"
#include "missions/silage.h"
#include "physics/builders.h"
#include "vehicle/rotation.h"

namespace farm {
namespace {

using game::Colorfade;
using game::ControlManager;
using game::GameController;
using game::Resizing;

// Builds a mission scene around a `ControlManager` and a `Resizing` pile, and checks frame by
// frame what they change and when. The constructor wires the objects together by `Ref` and leaves
// those that should appear or wake up later inactive or disabled, so a later active state has to
// come from the staging or the growth. `unloading` picks the staging the manager runs. Tests call
// `start()` first and count frames or seconds from the frame in which the staging ran. Wins are
// read back from the world's event log, while flags such as `showSteering` are static and so
// shared between fixtures.
struct Silage {
  test::MissionWorld m{3};
  ControlManager* manager;
  VehicleCameraController* follow;
  GameObject* hint;
  GameObject* fade;
  Colorfade* fader;
  GameObject* controls;
  GameObject* arrow;
  GameObject* view;
  GameObject* inner;
  GameObject* outer;
  GameObject* tractor;
  GameObject* pile;
  Resizing* growth;
  ParticleSystem* fall;

  // `withHint` decides whether the camera gets a child at all. The hint is made directly under the
  // camera, so it is the first child the driving staging looks for.
  explicit Silage(bool unloading, bool withHint = true) {
    Physics::of(m.world);
    m.controller().fader = true;
    GameObject& cam = m.at("Main Camera");
    follow = &cam.addComponent<VehicleCameraController>();
    follow->setEnabled(false);
    hint = withHint ? &m.world.createObject("Hint", &cam.transform()) : nullptr;
    if (hint) hint->setActive(false);
    fade = &m.world.createObject("Fade");
    fade->addComponent<ui::Image>().raycastTarget = false;
    fader = &fade->addComponent<Colorfade>();
    fade->setActive(false);
    controls = &m.world.createObject("Panel");
    controls->setActive(false);
    arrow = &m.world.createObject("Arrow");
    arrow->setActive(false);
    view = &m.world.createObject("View");
    view->transform().setLocalPosition({5, 9, -3});
    view->transform().setLocalEulerAngles({30, 45, 0});
    // The load starts visible and the pile hidden, the reverse of what unloading leaves behind, so
    // the swap can be seen on both objects.
    inner = &m.world.createObject("Load");
    outer = &m.world.createObject("Pile");
    outer->setActive(false);
    manager = &cam.addComponent<ControlManager>();
    manager->fader = Ref<GameObject>(fade);
    manager->controls = Ref<GameObject>(controls);
    manager->mainCam = Ref<GameObject>(&cam);
    manager->unloading = unloading;
    manager->seconPosition = Ref<Transform>(&view->transform());
    manager->innerCrop = Ref<GameObject>(inner);
    manager->outerCrop = Ref<GameObject>(outer);

    // Kinematic from the start: the hand-over of a full pile is recognised by this body turning
    // dynamic and the disabled `Rotation` becoming enabled.
    tractor = &test::makeBox(m.world, "Tractor", {0, 1, 0}, {2, 2, 4}, 1, true);
    auto& input = tractor->addComponent<VehicleStandardInput>();
    auto& wheel = tractor->addComponent<game::Rotation>();
    wheel.CCV = Ref<VehicleStandardInput>(&input);
    wheel.setEnabled(false);
    GameObject& chute = m.world.createObject("Chute");
    fall = &chute.addComponent<ParticleSystem>();
    fall->gravity = 1;
    pile = &m.world.createObject("Heap");
    // Half size is neither the zero the growth starts from nor the full size it ends at, so an
    // untouched pile can be told from one that has begun to grow.
    pile->transform().setLocalScale(Vec3(0.5f));
    growth = &pile->addComponent<Resizing>();
    growth->tractor = Ref<GameObject>(tractor);
    growth->controls = Ref<GameObject>(controls);
    growth->arrow = Ref<GameObject>(arrow);
    growth->silageFall = Ref<GameObject>(&chute);
  }
  // Runs the objective through; the staging ran in the last of these frames.
  void start() { m.runUntilStarted(); }
  // Counts wins in the whole log since the world was made, so a second report would show up as 2.
  int completions() const { return m.count("result", "1"); }
};

TEST(Silage, TheFadeTakesFiftyOneFramesAndShowsTheWheelOnlyWhenDriving) {
  for (bool unloading : {false, true}) {
    SCOPED_TRACE(unloading ? "unloading" : "driving");
    // A fresh scene per pass, since the fade runs once per staging and the two passes differ in
    // the steering flag they must leave.
    Silage s(unloading);
    s.start();
    ASSERT_TRUE(s.fade->activeSelf()) << "the staging shows the fade";
    EXPECT_FALSE(GameController::showSteering);
    // After 51 frames the alpha is 0.745, which is 1 - 51 × 0.005. The overlay is still shown and
    // the steering flag still false, so the next frame alone has to account for both changes.
    s.m.frames(51);
    EXPECT_TRUE(s.fade->activeSelf());
    EXPECT_NEAR(s.fader->alpha, 0.745f, 1e-4f);
    EXPECT_NEAR(s.fade->getComponent<ui::Image>()->color.a, 0.745f, 1e-4f);
    EXPECT_FALSE(GameController::showSteering);
    s.m.frames(1);
    EXPECT_FALSE(s.fade->activeSelf());
    // The flag ends as the opposite of `unloading`: the wheel appears for driving and stays hidden
    // for unloading, although the fade ends on the same frame in both.
    EXPECT_EQ(GameController::showSteering, !unloading);
  }
}

TEST(Silage, DrivingStagingHandsOverAndNeverReports) {
  Silage s(false);
  s.start();
  EXPECT_TRUE(s.controls->activeSelf());
  EXPECT_TRUE(s.follow->enabled());
  EXPECT_TRUE(s.hint->activeSelf()) << "the camera's first child";
  EXPECT_TRUE(s.inner->activeSelf());
  EXPECT_FALSE(s.outer->activeSelf());
  // Ten seconds of frames, well past the 4 s after which the unloading staging would have reported
  // a win.
  s.m.frames(60 * 10);
  EXPECT_EQ(s.completions(), 0);
}

TEST(Silage, ACameraWithoutChildrenIsALoggedFault) {
  Silage s(false, /*withHint=*/false);
  // Guards the premise: if the mission scene ever gave its camera a child of its own, the
  // missing-child path would no longer be reached.
  ASSERT_EQ(s.m.at("Main Camera").transform().childCount(), 0u);
  s.start();
  // The controls are shown even though the hint could not be, so the fault does not keep the
  // staging from handing over the controls.
  EXPECT_TRUE(s.controls->activeSelf());
  const auto faults = s.m.events("fault");
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults.front().find("first child"), std::string::npos) << faults.front();
}

TEST(Silage, UnloadingMovesTheCameraSwapsTheLoadAndReportsOnce4sLater) {
  Silage s(true);
  s.start();
  const Transform& cam = s.m.at("Main Camera").transform();
  EXPECT_EQ(cam.localPosition(), s.view->transform().localPosition());
  // The dot product of two unit quaternions is 1 when they are equal, so this compares the
  // rotations within a tolerance instead of bit by bit.
  EXPECT_NEAR(glm::dot(cam.localRotation(), s.view->transform().localRotation()), 1.0f, 1e-6f);
  EXPECT_FALSE(s.inner->activeSelf());
  EXPECT_TRUE(s.outer->activeSelf());
  EXPECT_FALSE(s.controls->activeSelf());
  // Taken right after the staging's frame, so the 4 s delay is measured from here. At 3.95 s
  // nothing may have been reported; six more frames add 0.1 s and carry the clock past 4 s.
  const double shown = s.m.world.time().timeSinceLevelLoadAsDouble();
  s.m.runTo(shown + 3.95);
  EXPECT_EQ(s.completions(), 0);
  s.m.frames(6);
  EXPECT_EQ(s.completions(), 1);
  // Five more seconds, enough for a repeating report to come round again.
  s.m.frames(300);
  EXPECT_EQ(s.completions(), 1);
}

TEST(Silage, AnUnloadingReportDueWhilePausedWaitsAndOneAfterTheEndIsDropped) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "level over" : "paused");
    Silage s(true);
    s.start();
    World& w = s.m.world;
    // The loop below stops when at most two frames are left before the report is due. Pressing and
    // releasing the pause button takes just those two frames, so the pause is in force by the time
    // the report falls due. The 1e-9 keeps rounding in the summed clock from costing or adding a
    // frame.
    const double due = w.time().timeSinceLevelLoadAsDouble() + ControlManager::kReportDelay;
    while (w.time().timeSinceLevelLoadAsDouble() + 2 * test::kFrame < due - 1e-9) s.m.frames(1);
    // The level ends shortly before the report is due, so the report meets a finished level and
    // must be lost for good.
    if (over) {
      s.m.result(game::kGameOver);
      s.m.frames(2);
    } else {
      ASSERT_TRUE(ui::press(w, "Canvas/PauseButton"));
      s.m.frames(1);
      ASSERT_TRUE(ui::release(w, "Canvas/PauseButton"));
      s.m.frames(1);
      ASSERT_TRUE(GameController::IsGamePaused);
      // Confirms that the due time was reached while pausing; otherwise the zero below would only
      // show that the clock had stopped short of it.
      ASSERT_GE(w.time().timeSinceLevelLoadAsDouble(), due - 1e-9);
    }
    // Both passes must stay at zero here. They differ afterwards: a paused report comes through
    // once the game resumes, while one overtaken by the end of the level has no resume to wait
    // for.
    s.m.frames(300);
    EXPECT_EQ(s.completions(), 0);
    if (!over) {
      s.m.tap("Canvas/PauseDialog/Resume");
      s.m.frames(5);
      EXPECT_EQ(s.completions(), 1);
    }
  }
}

TEST(Silage, ThePileGrowsByFramesFreezesWhenPausedAndHandsOverWhenFull) {
  Silage s(false);
  // Before the objective hides the pile keeps its scene scale.
  s.m.frames(30);
  EXPECT_EQ(s.pile->transform().localScale(), Vec3(0.5f));
  s.start();
  // The objective hides in the calls after update: the growth starts on the next frame,
  // from nothing.
  EXPECT_EQ(s.pile->transform().localScale(), Vec3(0.5f));
  // The first growing frame shows a scale of exactly zero, yet it counts as one of the 100 steps
  // checked below. The transform therefore shows the size from before that frame's step, while
  // `size()` already includes it.
  s.m.frames(1);
  EXPECT_EQ(s.pile->transform().localScale(), Vec3(0.0f));
  EXPECT_TRUE(s.fall->isEmitting());
  s.m.frames(99);
  EXPECT_NEAR(s.growth->size().x, 0.5f, 1e-4f) << "100 frames, 100 steps";

  s.m.tap("Canvas/PauseButton");
  // Read after the tap, because the frames of the tap before the pause takes hold may still add
  // steps.
  const Vec3 paused = s.growth->size();
  s.m.frames(120);
  EXPECT_EQ(s.growth->size(), paused) << "frames, not time: a pause stops the growth";
  s.m.tap("Canvas/PauseDialog/Resume");
  // The taps let an unknown number of steps through, so the count is recovered from the size: a z
  // of 0.515 is 103 steps of 0.005, leaving 98 of the 201. Rounding matters, as the summed float
  // may give 102.9999, which a plain cast would turn into 102.
  const int steps = static_cast<int>(std::lround(s.growth->size().z / Resizing::kStep));

  // z passes 1 on its 201st step (at about 1.005); the hand-over comes on the frame after.
  s.m.frames(201 - steps);
  // With steps of 0.005, 0.885 is 177 steps and 0.905 is 181, so x and y stop growing before z
  // does. Only z tells when the pile is full.
  EXPECT_NEAR(s.growth->size().x, 0.885f, 1e-3f);
  EXPECT_NEAR(s.growth->size().y, 0.905f, 1e-3f);
  EXPECT_NEAR(s.growth->size().z, 1.005f, 1e-3f);
  // On the very frame z passes 1 the tractor is still held and the arrow hidden; these checks pin
  // the hand-over to the following frame.
  EXPECT_TRUE(s.tractor->getComponent<Rigidbody>()->isKinematic());
  EXPECT_FALSE(s.arrow->activeSelf());
  s.m.frames(1);
  EXPECT_FALSE(s.tractor->getComponent<Rigidbody>()->isKinematic());
  EXPECT_TRUE(s.tractor->getComponent<game::Rotation>()->enabled());
  EXPECT_TRUE(s.controls->activeSelf());
  EXPECT_TRUE(s.arrow->activeSelf());
  EXPECT_FALSE(s.fall->isEmitting());

  // After a time-out the result dialog shows, and the controls and arrow come back each frame.
  s.m.result(game::kGameOver);
  s.m.frames(1);
  ASSERT_TRUE(GameController::IsGameOver);
  // Hidden by hand, so that finding them active one frame later proves they are switched on
  // repeatedly and not just once at the hand-over.
  s.controls->setActive(false);
  s.arrow->setActive(false);
  s.m.frames(1);
  EXPECT_TRUE(s.controls->activeSelf());
  EXPECT_TRUE(s.arrow->activeSelf());
}

}  // namespace
}  // namespace farm
