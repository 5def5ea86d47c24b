// Keys from the desktop's event bridge (with no window) pressing on-screen controls through
// the World's key shortcuts: a held key presses a drag bar's handle, slides it to the row's
// value a frame later and lets go at key up, so the bar's handlers see one drag from begin
// to end.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/desktop.h"
#include "engine/platform/event_bridge.h"
#include "engine/ui/key_shortcuts.h"
#include "ui/ui_builders.h"

namespace farm::test {
namespace {

class DragCount final : public Behaviour, public ui::PointerHandler {
 public:
  int begins = 0, ends = 0;
  void onBeginDrag(const ui::PointerEventData&) override { ++begins; }
  void onEndDrag(const ui::PointerEventData&) override { ++ends; }
};

SDL_Event key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  return e;
}

TEST(BarShortcut, AHeldKeySlidesTheBarToItsValueAndLiftsAtRelease) {
  UiWorld u(640, 360);
  GameObject& canvas = u.canvas();
  GameObject& boom = u.element(canvas, "Boom", {1, 0}, {-20, 20}, {40, 200});
  auto& bar = boom.addComponent<ui::Scrollbar>();
  bar.direction = ui::Scrollbar::Direction::TopToBottom;
  bar.size = 0.25f;
  bar.setValue(0.5f);
  auto& drags = boom.addComponent<DragCount>();
  ui::KeyShortcuts::install(u.world, {{"R/F", {"R"}, {"Y"}, {"Canvas/Boom"}, 0}, {"", {"F"}, {"A"}, {"Canvas/Boom"}, 1}});
  desktop::EventBridge bridge(u.world, nullptr);
  const auto frame = [&](int n = 1) { u.frame(n); };
  frame();
  bridge.handle(key(SDL_SCANCODE_R, true));
  frame();
  EXPECT_FLOAT_EQ(bar.value(), 0.5f) << "the press lands on the handle, where the bar is";
  frame(3);
  EXPECT_NEAR(bar.value(), 0.0f, 0.01f) << "R slides the handle to the top end";
  EXPECT_EQ(drags.begins, 1);
  bridge.handle(key(SDL_SCANCODE_R, false));
  frame(2);
  EXPECT_EQ(drags.ends, 1);
  // The other key of the pair, the other end.
  bridge.handle(key(SDL_SCANCODE_F, true));
  frame(4);
  EXPECT_NEAR(bar.value(), 1.0f, 0.01f);
  bridge.handle(key(SDL_SCANCODE_F, false));
  frame(2);
  EXPECT_EQ(drags.begins, 2);
  EXPECT_EQ(drags.ends, 2);
}

// A pedal held by its key while the pause hides the panel: it lets go with the panel, and is
// pressed again when the panel shows while the key is still down, so the vehicle drives on
// after the resume. A one-click button (the pause itself) is never pressed again that way.
TEST(BarShortcut, AHeldPedalIsPressedAgainWhenItsPanelShowsAndAClickButtonIsNot) {
  UiWorld u(640, 360);
  GameObject& panel = u.element(u.canvas(), "Controls", {0.5f, 0.5f}, {0, 0}, {640, 360});
  GameObject& race = u.element(panel, "Race", {1, 0}, {-20, 20}, {60, 100});
  int downs = 0, ups = 0;
  auto& trigger = race.addComponent<ui::EventTrigger>();
  trigger.addEntry(ui::EventTrigger::Kind::PointerDown, [&](const ui::PointerEventData&) { ++downs; });
  trigger.addEntry(ui::EventTrigger::Kind::PointerUp, [&](const ui::PointerEventData&) { ++ups; });
  ui::Button& pause = u.button(panel, "Pause", {1, 1}, {-20, -20}, {40, 40});
  int clicks = 0;
  pause.addListener([&] { ++clicks; });
  ui::KeyShortcuts::install(u.world, {{"W", {"W"}, {}, {"Canvas/Controls/Race"}}, {"P", {"P"}, {}, {"Canvas/Controls/Pause"}}});
  desktop::EventBridge bridge(u.world, nullptr);
  const auto frame = [&](int n = 1) { u.frame(n); };
  frame();
  bridge.handle(key(SDL_SCANCODE_W, true));
  bridge.handle(key(SDL_SCANCODE_P, true));
  frame(2);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(clicks, 0) << "a button clicks at release";
  panel.setActive(false);  // the pause hides the panel under both held keys
  frame(3);
  panel.setActive(true);  // the resume shows it again
  frame(3);
  EXPECT_EQ(downs, 2) << "the still-held W presses the pedal again";
  bridge.handle(key(SDL_SCANCODE_W, false));
  bridge.handle(key(SDL_SCANCODE_P, false));
  frame(2);
  EXPECT_GE(ups, 1);
  EXPECT_EQ(clicks, 0) << "the pause button was let go while hidden, never pressed again";
}

}  // namespace
}  // namespace farm::test
