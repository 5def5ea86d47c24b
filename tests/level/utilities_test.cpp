// Screen scaling, the front-end object that lives through scenes 0, 1 and 12, and the
// sliding loading picture.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "level/utilities.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using game::Forever;
using game::Util;

// Widths scale by 800 and heights by 480: on a 1280 x 720 screen, 400 gives 400 / 800 * 1280 = 640
// and 240 gives 240 / 480 * 720 = 360. percX and percY have to agree with getX and getY.
TEST(Util, ScalesAn800By480LayoutToTheScreen) {
  test::registerAllTypes();
  World w;
  w.screen() = {1280, 720};
  EXPECT_EQ(Util::getX(w, 400), 640.0f);
  EXPECT_EQ(Util::getX(w, 800), 1280.0f);
  EXPECT_EQ(Util::getY(w, 480), 720.0f);
  EXPECT_EQ(Util::getY(w, 240), 360.0f);
  EXPECT_EQ(Util::percX(w, 400), Util::getX(w, 400));
  EXPECT_EQ(Util::percY(w, 123), Util::getY(w, 123));
  w.screen() = {1000, 600};
  // In the documented order of operations, as single precision.
  EXPECT_EQ(Util::getX(w, 333), 333.0f / 800.0f * 100.0f / 100.0f * 1000.0f);
}

// Fourteen scenes; the first carries a Forever, the others are empty.
struct FrontEnd {
  World world;
  test::CodeScenes scenes;
  FrontEnd() {
    test::registerAllTypes();
    // Runs at each load of scene 0, so going back there while a Forever survives brings in a
    // second one.
    scenes.add("menu", [](World& w) { w.createObject("Forever").addComponent<Forever>(); });
    for (int i = 1; i < 14; ++i) scenes.add("scene " + std::to_string(i), [](World&) {});
    world.setSceneSource(&scenes);
    world.loadSceneNow(0);
    test::runFrames(world, 2);
  }
  // Three frames pass before the caller looks, which leaves the load and the object's reaction to
  // it time to take effect.
  void go(int index) {
    world.loadScene(index);
    test::runFrames(world, 3);
  }
  // A destroyed object may still be listed among the roots, so a matching name is not enough to
  // count it.
  int alive() const {
    int n = 0;
    for (GameObject* o : world.rootObjects()) n += o->name() == "Forever" && !o->isDestroyed();
    return n;
  }
};

TEST(Forever, LivesThroughScenes0_1And12AndDiesOnAnyOther) {
  {
    FrontEnd f;
    Forever* first = Forever::forever();
    ASSERT_NE(first, nullptr);
    for (int index : {1, 12, 1, 0, 12}) {
      f.go(index);
      EXPECT_EQ(f.alive(), 1) << "scene " << index;
      EXPECT_EQ(Forever::forever(), first) << "scene " << index;
    }
  }
  // A new front end for each index, because a Forever that died in one scene would be missing for
  // the next.
  for (int index : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}) {
    FrontEnd f;
    f.go(index);
    EXPECT_EQ(f.alive(), 0) << "scene " << index;
    EXPECT_EQ(Forever::forever(), nullptr) << "scene " << index;
    f.go(0);
    EXPECT_EQ(f.alive(), 1) << "the menu makes a new one after scene " << index;
  }
}

TEST(Forever, ASecondOneArrivingWithAReloadDestroysItself) {
  FrontEnd f;
  Forever* first = Forever::forever();
  for (int i = 0; i < 3; ++i) {
    f.go(0);
    EXPECT_EQ(f.alive(), 1);
    EXPECT_EQ(Forever::forever(), first);
  }
}

// The step is per frame, not per second. At 60 frames a second, 2 s are 120 frames and one more:
// 121 * -2.5 = -302.5. At half time scale the same 2 s take 240 frames and one more, so the
// picture ends about twice as far out, at -602.5.
TEST(LoadingMovement, SlidesAFixedStepEachFrameFor2sOfScaledTimeThenStops) {
  struct Case {
    float timeScale;
    int slidingFrames;  // frames whose update runs before the stop call, at 60 a second
  };
  for (const Case& c : {Case{1.0f, 121}, Case{0.5f, 241}}) {
    SCOPED_TRACE(c.timeScale);
    test::registerAllTypes();
    World w;
    w.time().setTimeScale(c.timeScale);
    auto& slide = w.createObject("Loading").addComponent<game::loadingMovement>();
    test::runFrames(w, 400);
    EXPECT_TRUE(slide.move);
    EXPECT_EQ(slide.transform().localPosition().x, -2.5f * static_cast<float>(c.slidingFrames));
  }
}

}  // namespace
}  // namespace farm
