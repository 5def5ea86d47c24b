// Level 4 played headless through the real controls: a pause in the middle of a drag leaves
// the boom still afterwards and the bar working; every drag bar and dumper shortcut finds
// its control. What the win leaves (three loads dug through the drag bars, the dumper driven
// into its bay) is checked by the every-control play-through.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/desktop.h"

#include "drivers/drag_bar.h"
#include "drivers/excavator_driver.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "missions/excavator.h"
#include "missions/trailer_parking.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"

namespace farm {
namespace {

using drivers::ExcavatorDriver;
using drivers::LevelOutcome;
using game::GameController;
using test::PlayWorld;

}  // namespace

test::WinCheck test::excavatorLevelWon() {
  return {nullptr, [](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver& driver) {
            auto* digger = dynamic_cast<ExcavatorDriver*>(&driver);
            ASSERT_NE(digger, nullptr);
            EXPECT_EQ(digger->emptied(), 3);
            // Completed by the bay, after the hand-over, with the bed loaded.
            EXPECT_TRUE(p.at("DumperParking").getComponent<game::TrailerParking>()->parked);
            EXPECT_FALSE(p.at("Canvas/Controls/Excavator").activeSelf());
            EXPECT_FALSE(p.at("ExcavatorParking").activeSelf());
            EXPECT_TRUE(p.at("Dumper/Load").activeSelf());
            EXPECT_TRUE(p.at("Excavator").getComponent<Rigidbody>()->isKinematic());
          }};
}

namespace {

TEST(ExcavatorLevelPlay, APauseInTheMiddleOfADragLeavesTheBoomStillAndTheBarWorksAfter) {
  PlayWorld p;
  ASSERT_TRUE(p.world.loadSceneNow(7));
  ASSERT_TRUE(p.runUntilStarted(30));
  const std::string bar = "Canvas/Controls/Excavator/Boom";
  Transform& boom = p.at("Excavator/Body/Boom").transform();
  const float bucketHeight = p.at("Excavator/Body/Boom/Arm/Bucket").transform().position().y;
  drivers::BarHand finger;
  finger.dragTo(p.world, bar, 0.0f);
  test::runFrames(p.world, 1);
  finger.dragTo(p.world, bar, 0.0f);
  test::runFrames(p.world, 20);
  ASSERT_EQ(p.at(bar).getComponent<game::Scroller>()->movement, 2);
  ASSERT_NE(boom.localEulerAngles().x, 0.0f);
  EXPECT_GT(p.at("Excavator/Body/Boom/Arm/Bucket").transform().position().y, bucketHeight + 0.5f)
      << "dragging the boom's bar up did not raise the bucket";

  std::string error;
  ASSERT_TRUE(ui::tap(p.world, "Canvas/Controls/Pause", &error)) << error;
  test::runFrames(p.world, 3);
  ASSERT_TRUE(GameController::IsGamePaused);
  finger.release(p.world);  // the finger lifts while the bar is hidden: no drag end reaches it
  test::runFrames(p.world, 3);
  ASSERT_TRUE(ui::tap(p.world, "Canvas/PauseDialog/Resume", &error)) << error;
  test::runFrames(p.world, 3);
  ASSERT_FALSE(GameController::IsGamePaused);
  const Quat at = boom.localRotation();
  test::runFrames(p.world, 120);
  EXPECT_EQ(boom.localRotation(), at) << "the boom turned on after the pause with no finger on its bar";
  EXPECT_NEAR(p.at(bar).getComponent<ui::Scrollbar>()->value(), 0.5f, 0.02f);
  // A finger put down again drives the bar as before the pause.
  finger.dragTo(p.world, bar, 1.0f);
  test::runFrames(p.world, 1);
  finger.dragTo(p.world, bar, 1.0f);
  test::runFrames(p.world, 20);
  EXPECT_NE(boom.localRotation(), at) << "the boom's bar does nothing after the pause";
}

TEST(ExcavatorLevelPlay, EveryDragBarAndDumperShortcutFindsItsControl) {
  // Each sub-panel shortcut finds a bar (when it drags) or a button in level 4, the tutorial
  // or level 5 (the forklift's lift).
  PlayWorld level, help, forklift;
  ASSERT_TRUE(level.world.loadSceneNow(7));
  ASSERT_TRUE(help.world.loadSceneNow(13));
  ASSERT_TRUE(forklift.world.loadSceneNow(8));
  int checked = 0;
  for (const Shortcut& s : app::controlShortcuts()) {
    const std::string& path = s.paths.front();
    if (std::count(path.begin(), path.end(), '/') <= 2) continue;
    GameObject* o = level.world.findByPath(path);
    if (!o) o = help.world.findByPath(path);
    if (!o) o = forklift.world.findByPath(path);
    ASSERT_NE(o, nullptr) << s.hint << ": " << path;
    if (s.dragTo >= 0) EXPECT_NE(o->getComponent<ui::Scrollbar>(), nullptr) << path;
    else EXPECT_NE(o->getComponent<ui::Button>(), nullptr) << path;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace farm
