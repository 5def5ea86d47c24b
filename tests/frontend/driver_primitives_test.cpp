// The drivers' fingers: a press refuses what a player could not reach (a hidden page, a
// switched-off button) instead of pressing whatever lies at its centre, and a scroll bar
// is dragged to a value through its handle. The gate every level driver goes through hands
// each frame to the one part of the driver the level's state calls for.
#include <gtest/gtest.h>

#include "drivers/level_driver.h"
#include "drivers/scroll_drag.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "support/level_flags.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

TEST(DriverPrimitives, PressRefusesHiddenAndSwitchedOffTargets) {
  test::UiWorld u(800, 480, PlatformCode::Android);
  GameObject& canvas = u.canvas();
  int shownClicks = 0;
  // Two pages at the same place: the hidden one's button lies under the shown one's.
  GameObject& shown = u.world.createObject("Shown", &canvas.transform());
  shown.addComponent<ui::RectTransform>();
  GameObject& hidden = u.world.createObject("Hidden", &canvas.transform());
  hidden.addComponent<ui::RectTransform>();
  u.button(shown, "A", {0.5f, 0.5f}, {0, 0}, {100, 60}).addListener([&] { ++shownClicks; });
  u.button(hidden, "B", {0.5f, 0.5f}, {0, 0}, {100, 60});
  hidden.setActive(false);
  ui::Button& off = u.button(canvas, "Off", {0, 0}, {10, 10}, {80, 40});
  off.interactable = false;
  u.frame();

  struct Case {
    const char* path;
    const char* error;
  };
  for (const Case c :
       {Case{"Canvas/Hidden/B", "'Canvas/Hidden/B' is hidden"}, Case{"Canvas/Off", "'Canvas/Off' is not interactable"},
        Case{"Canvas/Nothing", "no object at path 'Canvas/Nothing'"}}) {
    std::string error;
    EXPECT_FALSE(ui::tap(u.world, c.path, &error)) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(ui::press(u.world, c.path, &error)) << c.path;
  }
  u.frame(3);
  EXPECT_EQ(shownClicks, 0) << "nothing was pressed in the hidden button's stead";
  EXPECT_TRUE(ui::tap(u.world, "Canvas/Shown/A"));
  u.frame(3);
  EXPECT_EQ(shownClicks, 1);
}

TEST(DriverPrimitives, ScrollDragReachesTheValueThroughTheHandle) {
  struct Case {
    ui::Scrollbar::Direction direction;
    float from, to;
  };
  using D = ui::Scrollbar::Direction;
  // One case for each direction, with values moving up in two and down in two, so a swapped axis
  // or sign shows up.
  for (const Case c : {Case{D::LeftToRight, 0, 0.9f}, Case{D::RightToLeft, 0.2f, 0.6f}, Case{D::BottomToTop, 1, 0.1f},
                       Case{D::TopToBottom, 0.5f, 0.25f}}) {
    test::UiWorld u(800, 480, PlatformCode::Android);
    GameObject& canvas = u.canvas();
    const bool horizontal = c.direction == D::LeftToRight || c.direction == D::RightToLeft;
    // The bar is long along the axis it is dragged on: 400 wide or 300 high.
    GameObject& o = u.element(canvas, "Bar", {0.5f, 0.5f}, {0, 0}, horizontal ? Vec2(400, 30) : Vec2(30, 300));
    auto& bar = o.addComponent<ui::Scrollbar>();
    bar.direction = c.direction;
    bar.size = 0.25f;
    // Set before the frame, so the handle stands at the starting value when the drag looks for it.
    bar.setValue(c.from);
    u.frame();
    drivers::ScrollDrag drag;
    ASSERT_TRUE(drag.begin(u.world, "Canvas/Bar", c.to)) << drag.error();
    int frames = 0;
    // step() returns true when the drag is over. The cap of 20 frames keeps a drag that never ends
    // from hanging the test.
    while (!drag.step(u.world) && frames < 20) {
      u.frame();
      ++frames;
    }
    // One more frame after the last step, before the value is read.
    u.frame();
    EXPECT_TRUE(drag.error().empty()) << drag.error() << " (direction " << static_cast<int>(c.direction) << ")";
    EXPECT_NEAR(bar.value(), c.to, 0.005f) << static_cast<int>(c.direction);
  }
  test::UiWorld u(800, 480, PlatformCode::Android);
  GameObject& o = u.element(u.canvas(), "Bar", {0.5f, 0.5f}, {0, 0}, {400, 30});
  // The refusal has to come from begin() itself; no step is taken on this bar.
  o.addComponent<ui::Scrollbar>().interactable = false;
  drivers::ScrollDrag drag;
  EXPECT_FALSE(drag.begin(u.world, "Canvas/Bar", 0.5f));
  EXPECT_EQ(drag.error(), "'Canvas/Bar' is not interactable");
}

// Nothing on the scene's first frame (the flags are still the last level's), play while the
// level runs, the pause's part each paused frame, the end's once when the level is over and
// nothing after; a failure keeps its first reason and stops the driver for good.
TEST(DriverPrimitives, TheLevelDriversGateHandsEachFrameToOneOfItsParts) {
  using game::GameController;
  struct Recorder final : drivers::LevelDriver {
    std::string seen;
    int failAt = -1;  // the play frame that gives up, twice over
    void play(World&) override {
      seen += 'p';
      if (static_cast<int>(seen.size()) != failAt) return;
      fail("first");
      fail("second");
    }
    void paused(World&) override { seen += 'z'; }
    void ended(World&) override { seen += 'e'; }
  };
  struct Case {
    int failAt;
    const char* seen;
    const char* failure;
  };
  for (const Case c : {Case{-1, "pzzpe", ""}, Case{4, "pzzp", "first"}}) {
    test::LevelFlagsReset flags;
    World w;
    Recorder d;
    d.failAt = c.failAt;
    const auto frame = [&](bool paused, bool over) {
      GameController::IsGamePaused = paused;
      GameController::IsGameOver = over;
      d.step(w);
      w.runFrame(test::kFrame);
    };
    frame(false, true);  // a game over left by the last level
    frame(false, false);
    frame(true, false);
    frame(true, false);
    frame(false, false);
    frame(false, true);
    frame(false, true);
    frame(false, false);
    EXPECT_EQ(d.seen, c.seen) << "failing at " << c.failAt;
    EXPECT_EQ(d.failure(), c.failure);
  }
}

}  // namespace
}  // namespace farm
