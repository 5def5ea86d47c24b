// The notice line: it shows, holds, fades on unscaled time, is logged once per showing, and
// keeps clear of the controls on screen.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/notice.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

float overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

TEST(NoticeLine, ShowsHoldsFadesAndGoesOnUnscaledTimeEvenWithTheClockStopped) {
  test::UiWorld u;
  Log::Capture log;
  u.world.time().setTimeScale(0);  // a pause or a won level stops the clock, not the notice
  ui::notice(u.world, "Tap a level first");
  const ui::Notices& n = ui::Notices::of(u.world);
  EXPECT_EQ(n.text(), "Tap a level first");
  EXPECT_FLOAT_EQ(n.alpha(), 1.0f);
  const int hold = static_cast<int>(ui::Notices::kHoldSeconds * 60);
  u.frame(hold - 2);
  EXPECT_FLOAT_EQ(n.alpha(), 1.0f);
  u.frame(static_cast<int>(ui::Notices::kFadeSeconds * 30) + 2);  // halfway through the fade
  EXPECT_GT(n.alpha(), 0.2f);
  EXPECT_LT(n.alpha(), 0.8f);
  u.frame(static_cast<int>(ui::Notices::kFadeSeconds * 30) + 2);
  EXPECT_FALSE(n.showing());
  EXPECT_EQ(n.alpha(), 0.0f);
  EXPECT_EQ(n.screenRect(u.world).width, 0.0f);
  EXPECT_EQ(log.eventsOf("notice"), std::vector<std::string>{"notice Tap\\ a\\ level\\ first"});
}

TEST(NoticeLine, RepeatsHoldTheLineWithoutNewLogLinesAndOnceMeansOncePerScene) {
  test::UiWorld u;
  Log::Capture log;
  const ui::Notices& n = ui::Notices::of(u.world);
  // Said every frame while its condition lasts: one log line, full strength all along.
  for (int f = 0; f < 400; ++f) {
    ui::notice(u.world, "Go back to gate 3");
    u.frame();
  }
  EXPECT_FLOAT_EQ(n.alpha(), 1.0f);
  EXPECT_EQ(log.eventsOf("notice").size(), 1u);
  // A different line replaces it at once.
  ui::notice(u.world, "Go back to gate 4");
  EXPECT_EQ(n.text(), "Go back to gate 4");
  EXPECT_EQ(log.eventsOf("notice").size(), 2u);

  ui::noticeOnce(u.world, "Progress restored");
  u.frame(400);  // gone
  ui::noticeOnce(u.world, "Progress restored");
  EXPECT_FALSE(n.showing());
  // Once per scene: a scene load forgets it.
  test::CodeScenes scenes;
  scenes.add("Next", [](World&) {});
  u.world.setSceneSource(&scenes);
  ASSERT_TRUE(u.world.loadSceneNow(0));
  ui::noticeOnce(u.world, "Progress restored");
  EXPECT_EQ(n.text(), "Progress restored");
  EXPECT_EQ(log.eventsOf("notice").size(), 4u);
}

TEST(NoticeLine, MovesToTheFirstBandNoControlCoversAndStaysOnScreen) {
  test::UiWorld u(800, 480);
  GameObject& canvas = u.canvas();
  const ui::Notices& n = ui::Notices::of(u.world);
  const std::string longest = "You need more than 3000 to buy this tractor; you have 1200";
  ui::notice(u.world, longest);
  const Rect free = n.screenRect(u.world);
  EXPECT_NEAR(free.center().y, ui::Notices::kSlots[0] * 480, 0.5f);
  EXPECT_GE(free.x, 0.0f);
  EXPECT_LE(free.x + free.width, 800.0f);
  // A wide button over the first band and a small one over the second: the line goes to
  // the third, and follows when the first goes away.
  ui::Button& wide = u.button(canvas, "Wide", {0.5f, 0.0f}, {0, ui::Notices::kSlots[0] * 480 - 20}, {700, 40});
  u.button(canvas, "Small", {0.5f, 0.0f}, {0, ui::Notices::kSlots[1] * 480 - 20}, {40, 40});
  Rect moved = n.screenRect(u.world);
  EXPECT_NEAR(moved.center().y, ui::Notices::kSlots[2] * 480, 0.5f);
  for (const Rect& c : ui::Notices::controlRects(u.world)) EXPECT_EQ(overlap(moved, c), 0.0f);
  wide.gameObject().setActive(false);
  EXPECT_NEAR(n.screenRect(u.world).center().y, ui::Notices::kSlots[0] * 480, 0.5f);
  // A text panel marked to keep clear counts as a control; an unmarked one does not.
  GameObject& panel = u.element(canvas, "Panel", {0.5f, 0.0f}, {0, ui::Notices::kSlots[0] * 480 - 30}, {600, 60});
  panel.getComponent<ui::Image>()->raycastTarget = false;
  EXPECT_NEAR(n.screenRect(u.world).center().y, ui::Notices::kSlots[0] * 480, 0.5f);
  panel.addComponent<ui::NoticeClear>();
  EXPECT_NEAR(n.screenRect(u.world).center().y, ui::Notices::kSlots[2] * 480, 0.5f) << "the small button holds the second band";
  panel.setActive(false);
  // Nowhere free: the least covered band, never off screen.
  wide.gameObject().setActive(true);
  u.button(canvas, "All", {0.5f, 0.5f}, {0, 0}, {780, 480});
  moved = n.screenRect(u.world);
  EXPECT_GE(moved.y, 0.0f);
  EXPECT_LE(moved.y + moved.height, 480.0f);
}

}  // namespace
}  // namespace farm
