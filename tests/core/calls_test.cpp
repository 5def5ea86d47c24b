// Delayed calls, waiting routines, scene loads and the clocks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Notes the frame in which each delayed call and each routine step happens, so the tests can
// compare whole lists of frame numbers.
class Caller : public Behaviour {
 public:
  std::vector<std::pair<std::string, long long>> calls;
  void tick() { calls.emplace_back("tick", world().time().frameInScene()); }
  void tock() { calls.emplace_back("tock", world().time().frameInScene()); }

  std::vector<long long> steps;
  // The wait comes before the step, so the first entry is written 0.1 s after the start, not at
  // once. With n = 0 the routine goes straight to the delayed call.
  Routine typer(int n) {
    for (int i = 0; i < n; ++i) {
      co_await WaitSeconds{0.1f};
      steps.push_back(world().time().frameInScene());
    }
    // The call is made by name and outlives the routine, which ends here.
    invoke("tick", 7.0f);
  }
  // Writes a step first and then waits, so starting it adds one entry at once. It has no end of
  // its own; something outside must stop it.
  Routine everyFrame() {
    for (;;) {
      steps.push_back(world().time().frameInScene());
      co_await NextFrame{};
    }
  }
};

class CallsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // invoke finds methods by these registered names, so a method left out here could not be
    // called by its string.
    Registry::instance().add<Caller, Behaviour>("Caller").method("tick", &Caller::tick).method("tock", &Caller::tock);
  }
  Caller& make(const char* name = "C") { return world_.createObject(name).addComponent<Caller>(); }
  World world_;
};

TEST_F(CallsTest, DelayedCallsRunInDueOrderAndSurviveDisablingAndDeactivation) {
  Caller& c = make();
  world_.runFrame(test::kFrame);  // frame 0, t = 0
  // Scheduled first but due last: the order of running follows the due time, not the order of
  // these lines.
  c.invoke("tock", 0.5f);
  c.invoke("tick", 0.1f);
  c.invoke("tick", 0.1f);  // scheduling twice makes two calls
  c.setEnabled(false);
  test::runFrames(world_, 10);  // up to frame 10
  // Frame 0 is time 0 and a frame lasts 1/60 s, so 0.1 s is reached in frame 6.
  EXPECT_EQ(c.calls, (std::vector<std::pair<std::string, long long>>{{"tick", 6}, {"tick", 6}}));
  c.gameObject().setActive(false);
  test::runFrames(world_, 30);
  ASSERT_EQ(c.calls.size(), 3u);
  // 0.5 s is frame 30. The call runs although the component is disabled and its object is inactive
  // by then.
  EXPECT_EQ(c.calls[2], (std::pair<std::string, long long>{"tock", 30}));
}

TEST_F(CallsTest, DelayedCallsStandStillAtTimeScaleZeroAndDieWithTheirObject) {
  Caller& c = make();
  world_.runFrame(test::kFrame);
  c.invoke("tick", 0.1f);
  world_.time().setTimeScale(0);
  test::runFrames(world_, 100);
  EXPECT_TRUE(c.calls.empty());
  // The call must still be waiting, not dropped: a list that is merely empty would not show the
  // difference.
  EXPECT_TRUE(world_.isInvoking(c, "tick"));
  world_.time().setTimeScale(1);
  // The 100 frames at scale 0 added nothing to the clock, so the full 0.1 s, 6 frames, is still to
  // go.
  test::runFrames(world_, 6);
  EXPECT_EQ(c.calls.size(), 1u);

  Caller& d = make("D");
  world_.runFrame(test::kFrame);
  Log::Capture cap;
  d.invoke("tick", 0.05f);
  // The object goes before its call is due after 3 frames; the 10 frames below would give the call
  // ample time to run if it were still queued.
  world_.destroy(d.gameObject());
  test::runFrames(world_, 10);
  EXPECT_TRUE(cap.eventsOf("call").empty());
}

TEST_F(CallsTest, UnknownMethodIsAnErrorNotACrash) {
  Caller& c = make();
  world_.runFrame(test::kFrame);
  // The capture spans both the invoke and the next frame, so the error is seen whichever of them
  // reports it.
  Log::Capture cap;
  Log::setQuiet(true);
  c.invoke("nope", 0);
  world_.runFrame(test::kFrame);
  Log::setQuiet(false);
  EXPECT_TRUE(cap.hasMessage("has no method \"nope\""));
}

TEST_F(CallsTest, RoutineWaitsScaledSecondsThenSchedulesACall) {
  Caller& c = make();
  world_.runFrame(test::kFrame);  // frame 0
  c.startRoutine(c.typer(3));
  test::runFrames(world_, 30);
  // Each wait of 0.1 s takes 6 frames and begins where the last one ended: 6, 12, 18.
  EXPECT_EQ(c.steps, (std::vector<long long>{6, 12, 18}));
  world_.time().setTimeScale(0);
  // The call was scheduled for 7 s after the step in frame 18. At scale 0 even 500 frames, more
  // than 8 s, must not bring it closer.
  test::runFrames(world_, 500);
  EXPECT_TRUE(c.calls.empty());
  world_.time().setTimeScale(1);
  // With time running again 7 s are 420 frames, and some had passed before the stop, so the call
  // is due well within these.
  test::runFrames(world_, 7 * 60 + 1);
  ASSERT_EQ(c.calls.size(), 1u);
}

TEST_F(CallsTest, RoutineStopsWhenItsObjectIsDeactivatedNotWhenDisabled) {
  Caller& c = make();
  world_.runFrame(test::kFrame);
  c.startRoutine(c.everyFrame());
  EXPECT_EQ(c.steps.size(), 1u);  // ran to its first wait at once
  c.setEnabled(false);
  test::runFrames(world_, 3);
  // Disabling the component does not stop the routine: one step at the start and one for each of
  // the 3 frames.
  EXPECT_EQ(c.steps.size(), 4u);
  // The object is switched off and on with no frame between. That ends the routine for good; it is
  // not paused and does not resume.
  c.gameObject().setActive(false);
  c.gameObject().setActive(true);
  test::runFrames(world_, 3);
  EXPECT_EQ(c.steps.size(), 4u);
  EXPECT_EQ(world_.routineCount(), 0u);
}

class Keeper : public Behaviour {
 public:
  int loadsSeen = 0;
  // The object is marked in start, so it survives a load only if it has been started before. The
  // test runs frames in the first scene for that reason.
  void start() override { world().keepOnLoad(gameObject()); }
};

TEST_F(CallsTest, SceneLoadTakesEffectAtFrameEndAndKeptObjectsSurvive) {
  Registry::instance().add<Keeper, Behaviour>("Keeper");
  // Scenes are numbered in the order they are added: "first" is 0 and "second" is 1.
  test::CodeScenes scenes;
  scenes.add("first", [](World& w) {
    w.createObject("Persistent").addComponent<Keeper>();
    w.createObject("Local");
  });
  scenes.add("second", [](World& w) { w.createObject("Fresh"); });
  world_.setSceneSource(&scenes);
  Log::Capture cap;
  // loadSceneNow has the scene in place on return, while loadScene further down only asks for it
  // and the change waits for the end of the frame.
  ASSERT_TRUE(world_.loadSceneNow(0));
  test::runFrames(world_, 30);
  world_.loadScene(1);
  EXPECT_NE(world_.find("Local"), nullptr);  // not yet
  EXPECT_EQ(world_.buildIndex(), 0);
  world_.runFrame(test::kFrame);
  EXPECT_EQ(world_.buildIndex(), 1);
  EXPECT_EQ(world_.find("Local"), nullptr);
  EXPECT_NE(world_.find("Persistent"), nullptr);
  EXPECT_NE(world_.find("Fresh"), nullptr);
  // The load happened at the end of that frame, so the new scene has not run a frame of its own
  // yet.
  EXPECT_EQ(world_.time().frameInScene(), 0);
  EXPECT_EQ(world_.time().timeSinceLevelLoad(), 0.0f);
  world_.runFrame(test::kFrame);
  EXPECT_EQ(world_.time().timeSinceLevelLoad(), 0.0f);  // the scene's first frame is time 0
  world_.runFrame(test::kFrame);
  EXPECT_NEAR(world_.time().timeSinceLevelLoad(), 1.0f / 60, 1e-6);
  EXPECT_EQ(cap.eventsOf("scene"), (std::vector<std::string>{"scene 0", "scene 1"}));

  Log::setQuiet(true);
  world_.loadScene(7);  // not in the build: logged, the scene stays
  Log::setQuiet(false);
  world_.runFrame(test::kFrame);
  EXPECT_EQ(world_.buildIndex(), 1);
  EXPECT_TRUE(cap.hasMessage("scene 7 is not in the build"));
}

TEST_F(CallsTest, ClockDoesNotDriftOverALongRun) {
  make();
  // 60001 frames hold 60000 steps of 1/60 s, which is 1000 s. The comparison is exact, so even a
  // small error that builds up from frame to frame fails it.
  test::runFrames(world_, 60001);  // frame 0 is time 0
  EXPECT_EQ(world_.time().timeSinceLevelLoad(), 1000.0f);
}

TEST(Transforms, EulerOrderAndHierarchy) {
  // z first, then x, then y: a point on +z turned by (x 90) lands on -y, then y 90 keeps it there.
  const Quat q = eulerDegrees(90, 90, 0);
  const Vec3 p = q * Vec3(0, 0, 1);
  EXPECT_NEAR(p.y, -1, 1e-5);
  const Quat r = eulerDegrees(0, 90, 90);  // z 90 turns +x to +y; y 90 leaves +y
  const Vec3 px = r * Vec3(1, 0, 0);
  EXPECT_NEAR(px.y, 1, 1e-5);
  // Several sets of angles can describe one rotation, so the angles read back are not compared
  // with 30, 200 and 10; they are turned into a rotation again and that is compared.
  const Vec3 e = toEulerDegrees(eulerDegrees(30, 200, 10));
  const Quat back = eulerDegrees(e);
  // q and -q are the same rotation, so the dot product may be 1 or -1 and only its size counts.
  EXPECT_NEAR(std::fabs(glm::dot(back, eulerDegrees(30, 200, 10))), 1.0f, 1e-5);

  World w;
  auto& parent = w.createObject("P");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  auto& child = w.createObject("C", &parent.transform());
  child.transform().setLocalPosition({0, 0, 2});  // 2 forward of a parent facing +x
  EXPECT_NEAR(child.transform().position().x, 12, 1e-5);
  EXPECT_NEAR(child.transform().position().z, 0, 1e-5);
  const Vec3 before = child.transform().position();
  // Without a second argument, setParent keeps the world pose and works out new local values.
  child.transform().setParent(nullptr);
  EXPECT_NEAR(glm::length(child.transform().position() - before), 0, 1e-5);
  EXPECT_EQ(&child.transform().root(), &child.transform());
}

}  // namespace
}  // namespace farm

namespace farm {
namespace {

TEST(Application, OpensOnlyWebAndStoreAddressesAndRecordsThem) {
  World w;
  Log::Capture cap;
  Log::setQuiet(true);
  EXPECT_TRUE(w.application().openURL("market://details?id=farm"));
  EXPECT_TRUE(w.application().openURL("https://example.org/a b;rm -rf ~"));  // one argument, never a shell
  EXPECT_FALSE(w.application().openURL("file:///etc/passwd"));
  // This has no scheme at all, and a program started with it would take it for an option instead
  // of an address.
  EXPECT_FALSE(w.application().openURL("-p"));
  Log::setQuiet(false);
  // Only the two accepted addresses are recorded; the refused ones leave no entry.
  EXPECT_EQ(w.application().openedURLs().size(), 2u);
  EXPECT_TRUE(cap.hasMessage("not opening \"file:///etc/passwd\""));
}

// Every opener started is waited for within the frames after it ends: none is left behind
// as a zombie, and the game never blocks on one.
TEST(Application, ReapsTheOpenersItStarts) {
  World w;
  // With this set, each opened address starts a child process, here the harmless program named on
  // the next line.
  w.application().setLaunchesOpener(true);
  w.application().setOpenerProgram("true");  // exits at once, as a desktop opener does
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.application().openURL("https://example.org/" + std::to_string(i)));
  EXPECT_EQ(w.application().openersRunning(), 3u);
  // The frames themselves take almost no real time, so the sleep gives the children time to exit.
  // The limit of 600 frames lets the test fail rather than hang if one is never collected.
  for (int f = 0; f < 600 && w.application().openersRunning() > 0; ++f) {
    w.runFrame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(w.application().openersRunning(), 0u);
  int status = 0;
  // waitpid answers -1 when the process has no children; 0 would mean one is still running, and a
  // process id one that had ended but was not collected.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "no child is left to reap";
}

TEST(SceneLoad, AFailedSceneFileReportsFailure) {
  // The scene is in the build but making its objects fails, a different failure from index 3
  // below, which is not in the build.
  struct Failing : test::CodeScenes {
    bool instantiate(World&, int) override { return false; }
  } scenes;
  scenes.add("broken", [](World&) {});
  World w;
  w.setSceneSource(&scenes);
  Log::setQuiet(true);
  EXPECT_FALSE(w.loadSceneNow(0));
  EXPECT_FALSE(w.loadSceneNow(3));
  Log::setQuiet(false);
}

// World poses are kept between reads: every write to a transform or any of its ancestors,
// and every change of parent, must show in the next read, down the whole subtree.
TEST(Transforms, WorldPosesFollowEveryWriteAboveThem) {
  World w;
  Transform& root = w.createObject("Root").transform();
  Transform& mid = w.createObject("Mid", &root).transform();
  Transform& leaf = w.createObject("Leaf", &mid).transform();
  Transform& other = w.createObject("Other").transform();
  mid.setLocalPosition({0, 1, 2});
  leaf.setLocalPosition({1, 0, 0});
  leaf.setLocalEulerAngles({0, 0, 30});
  other.setPosition({-5, 0, 3});
  other.setEulerAngles({10, 45, 0});
  // Works out the pose from local values alone, walking from the transform up to the root and
  // putting each ancestor on the left. It never reads a kept world pose, so it can serve as the
  // measure for those.
  auto fromScratch = [](const Transform& t) {
    Mat4 m(1.0f);
    Quat q(1, 0, 0, 0);
    for (const Transform* a = &t; a; a = a->parent()) {
      m = glm::translate(Mat4(1.0f), a->localPosition()) * glm::mat4_cast(a->localRotation()) *
          glm::scale(Mat4(1.0f), a->localScale()) * m;
      // The rotation is gathered on its own because the uneven scale of the root skews the matrix,
      // and a rotation could not be read back from it cleanly.
      q = a->localRotation() * q;
    }
    return std::pair{m, q};
  };
  // The steps build on each other: a turned and scaled root stays so for the later ones. Given
  // false, setParent keeps the local pose and the world pose moves; without it the world pose is
  // to be kept.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"root moved",
       [&] {
         root.setPosition({3, 0, 0});
       }},
      {"root turned",
       [&] {
         root.setEulerAngles({0, 90, 0});
       }},
      {"root scaled",
       [&] {
         root.setLocalScale({2, 1, 1});
       }},
      {"mid moved and turned at once",
       [&] {
         mid.setPositionAndRotation({0, 4, 0}, eulerDegrees(0, 0, 45));
       }},
      {"mid under another parent", [&] { mid.setParent(&other, false); }},
      {"the new parent turned",
       [&] {
         other.rotate({0, 30, 0});
       }},
      {"mid back, keeping its world pose", [&] { mid.setParent(&root); }},
      {"leaf to the root of the scene", [&] { leaf.setParent(nullptr, false); }},
      {"leaf under other", [&] { leaf.setParent(&other); }},
  };
  for (const auto& [name, change] : steps) {
    SCOPED_TRACE(name);
    // Reading every pose first fills the kept values. Without this, a write that fails to mark the
    // poses below it as out of date could go unseen, since the next read would compute them
    // anyway.
    for (Transform* t : {&root, &mid, &leaf, &other}) (void)t->localToWorld(), (void)t->rotation(), (void)t->position();
    change();
    // All four are checked after every step, also those the change should leave alone.
    for (const Transform* t : {&root, &mid, &leaf, &other}) {
      SCOPED_TRACE(t->gameObject().name());
      const auto [m, q] = fromScratch(*t);
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(t->localToWorld()[c][r], m[c][r], 1e-4f);
      // The fourth column of the matrix holds the translation, which is the world position.
      EXPECT_NEAR(glm::length(t->position() - Vec3(m[3])), 0.0f, 1e-4f);
      EXPECT_NEAR(std::fabs(glm::dot(t->rotation(), q)), 1.0f, 1e-5f);
    }
  }
}

}  // namespace
}  // namespace farm
