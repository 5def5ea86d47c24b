// The growing crop on a small fixture: the test mission scene's level controller and a
// `Crop` object.
#include <gtest/gtest.h>

#include "level/mission_world.h"
#include "missions/harvest.h"

namespace farm {
namespace {

using game::Crop;
using game::GameController;

struct Field {
  test::MissionWorld m{4};
  Crop* crop = nullptr;
  explicit Field(bool startedFirst = false) {
    if (startedFirst) m.runUntilStarted();
    GameObject& o = m.world.createObject("Crop");
    o.transform().setLocalScale({2, 1, 2});
    crop = &o.addComponent<Crop>();
  }
  int completions() const { return m.count("result", "1"); }
};

TEST(Crop, GrowsByFramesAndReports9sLater) {
  Field f;
  f.m.frames(534);
  EXPECT_FALSE(f.crop->grown());
  EXPECT_NEAR(f.crop->size(), 1.001f, 1e-4f);
  EXPECT_EQ(f.crop->transform().localScale(), Vec3(1, f.crop->size(), 1));
  f.m.frames(1);
  ASSERT_TRUE(f.crop->grown());
  const double due = f.m.world.time().timeSinceLevelLoadAsDouble() + Crop::kReportDelay;
  f.m.runTo(due - 0.05);
  EXPECT_EQ(f.completions(), 0);
  f.m.frames(6);  // a success stops the clock: count frames from here on
  EXPECT_EQ(f.completions(), 1);
  f.m.frames(180);
  EXPECT_EQ(f.completions(), 1);
}

TEST(Crop, ThePauseDialogNeitherStopsTheGrowthNorLosesTheReport) {
  Field f(true);
  f.m.tap("Canvas/PauseButton");
  ASSERT_TRUE(GameController::IsGamePaused);
  const float before = f.crop->size();
  f.m.frames(100);
  EXPECT_NEAR(f.crop->size() - before, 100 * Crop::kGrowth, 1e-3f) << "grows per frame, paused or not";
  f.m.tap("Canvas/PauseDialog/Resume");
  while (!f.crop->grown()) f.m.frames(1);
  // A pause pressed in the frame the report comes due (the press lands in the frame's
  // input, before its due calls, so the call sees the flag with the clock still moving).
  const double due = f.m.world.time().timeSinceLevelLoadAsDouble() + Crop::kReportDelay;
  f.m.runTo(due - 0.01);
  GameController::IsGamePaused = true;
  f.m.frames(1);
  EXPECT_EQ(f.completions(), 0);
  f.m.frames(60);
  EXPECT_EQ(f.completions(), 0) << "still paused";
  GameController::IsGamePaused = false;
  f.m.frames(30);
  EXPECT_EQ(f.completions(), 1);
  f.m.frames(600);
  EXPECT_EQ(f.completions(), 1);
}

TEST(Crop, AReportDueAfterTheLevelEndedIsDropped) {
  Field f;
  f.m.frames(540);
  ASSERT_TRUE(f.crop->grown());
  f.m.result(game::kGameOver);
  f.m.runTo(f.m.world.time().timeSinceLevelLoadAsDouble() + Crop::kReportDelay + 1);
  EXPECT_EQ(f.m.count("result", "1"), 0);
  EXPECT_EQ(f.m.count("result", "1 ignored"), 0);
  EXPECT_TRUE(f.crop->reported() == false);
}

}  // namespace
}  // namespace farm
