// The level flags at a scene load: a level left paused through the pause dialog's main menu
// leaves no pause behind, so the menu's backdrop crops report once and stop.
#include <gtest/gtest.h>

#include "engine/ui/script_player.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using game::GameController;

TEST(LevelFlags, LeavingAPausedLevelByMainMenuLeavesNoFlagSetInTheMenu) {
  test::PlayWorld p(0, PlatformCode::DesktopEditor);
  ASSERT_TRUE(p.world.loadSceneNow(3));
  ASSERT_TRUE(p.runUntilStarted(30));
  const GameController& c = *p.at("Main Camera").getComponent<GameController>();
  ASSERT_TRUE(ui::tap(p.world, c.PauseButton->path()));
  test::runFrames(p.world, 3);
  ASSERT_TRUE(GameController::IsGamePaused);
  ASSERT_TRUE(ui::tap(p.world, "Canvas/PauseDialog/MainMenu"));
  test::runFrames(p.world, 3);
  ASSERT_EQ(p.world.buildIndex(), 0);
  EXPECT_FALSE(GameController::IsGamePaused);
  EXPECT_FALSE(GameController::isstarted);
  EXPECT_FALSE(GameController::IsGameOver);
  EXPECT_FALSE(GameController::showSteering);
  p.log.clear();
  test::runFrames(p.world, 60 * 25);  // the patches grow in about 9 s and report 9 s later
  int calls = 0;
  for (const std::string& e : p.log.eventsOf("call")) calls += e == "call missionCompleted";
  EXPECT_EQ(calls, 12) << "each of the twelve patches reports once, none re-tries";
}

}  // namespace
}  // namespace farm
