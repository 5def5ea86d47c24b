/*
 * Checks how injected key, mouse, touch and axis input turns into the state that game code reads.
 * Each test builds its own world holding one Input, injects events, runs frames of a fixed length
 * and then reads the result. Down and up flags and touch phases belong to a single frame, so the
 * number of frames between an injection and a check matters. Held state lasts until a release
 * arrives or releaseAll is called.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"

#include "support/fixtures.h"

namespace farm {
namespace {

struct InputWorld {
  World world;
  // The world takes ownership and hands back a reference, so world has to stay declared above
  // input: members are initialised in order of declaration.
  Input& input = world.add(std::make_unique<Input>());
  void frame() { world.runFrame(test::kFrame); }
};

TEST(InputKeys, DownAndUpFlagsLastOneFrame) {
  InputWorld w;
  w.input.injectKey("Escape", true);
  w.frame();
  EXPECT_TRUE(w.input.keyDown("Escape"));
  EXPECT_TRUE(w.input.key("Escape"));
  EXPECT_TRUE(w.input.anyKeyDown());
  // No event arrives before this frame, so the down flag drops while the held state stays.
  w.frame();
  EXPECT_FALSE(w.input.keyDown("Escape"));
  EXPECT_TRUE(w.input.key("Escape"));
  w.input.injectKey("Escape", false);
  w.frame();
  EXPECT_TRUE(w.input.keyUp("Escape"));
  EXPECT_FALSE(w.input.key("Escape"));
  w.frame();
  EXPECT_FALSE(w.input.keyUp("Escape"));
}

// A backend that pumps its events after Input's beginFrame: they count for that frame.
class LatePump final : public Subsystem {
 public:
  Input* input = nullptr;
  bool pressNow = false;
  bool sawDown = false;
  void beginFrame(World&) override {
    if (pressNow) input->injectKey("Return", true), pressNow = false;
    // Read inside beginFrame, straight after the injection, so a press that only showed up one
    // frame later would be missed. It is written again each frame, which is how the second frame
    // can report false.
    sawDown = input->keyDown("Return");
  }
};

TEST(InputKeys, EventsInjectedLaterInTheFrameCountForThatFrame) {
  InputWorld w;
  // InputWorld has already added Input, so the pump comes after it; the test needs Input's
  // beginFrame to have run first.
  auto& pump = w.world.add(std::make_unique<LatePump>());
  pump.input = &w.input;
  pump.pressNow = true;
  w.frame();
  EXPECT_TRUE(pump.sawDown);
  w.frame();
  EXPECT_FALSE(pump.sawDown);
  EXPECT_TRUE(w.input.key("Return"));
}

TEST(InputKeys, UnknownNamesAreIgnoredWithOneWarning) {
  InputWorld w;
  Log::Capture cap;
  w.input.injectKey("Banana", true);
  w.input.injectKey("Banana", false);
  w.frame();
  EXPECT_FALSE(w.input.key("Banana"));
  // A press and a release were both injected, so one message means the warning is given per name
  // and not per event.
  EXPECT_EQ(std::count_if(cap.messages().begin(), cap.messages().end(),
                          [](const std::string& m) { return m.find("Banana") != std::string::npos; }),
            1);
  for (const char* k : {"A", "Z", "0", "F1", "F12", "Escape", "LeftControl", "PadStart", "PadRightTrigger"})
    EXPECT_TRUE(Input::isKeyName(k)) << k;
  // Near misses of valid names: wrong case, F numbers outside 1 to 12 or with a leading zero,
  // shortened names, and pad names lacking a known ending or the Pad prefix.
  for (const char* k : {"a", "F0", "F13", "F01", "", "Esc", "Pad", "PadZ", "Start"}) EXPECT_FALSE(Input::isKeyName(k)) << k;
}

TEST(InputMouse, ButtonFlagsAndPosition) {
  InputWorld w;
  w.input.injectMousePosition({10, 20});
  w.input.injectMouseButton(Input::kMouseLeft, true);
  w.frame();
  EXPECT_TRUE(w.input.mouseButtonDown(0));
  EXPECT_TRUE(w.input.mouseButton(0));
  EXPECT_EQ(w.input.mousePosition(), Vec2(10, 20));
  w.frame();
  EXPECT_FALSE(w.input.mouseButtonDown(0));
  w.input.injectMouseButton(Input::kMouseLeft, false);
  w.frame();
  EXPECT_TRUE(w.input.mouseButtonUp(0));
  EXPECT_FALSE(w.input.mouseButton(0));
  EXPECT_FALSE(w.input.mouseButton(7));
}

TEST(InputTouches, PhasesThroughALifetime) {
  InputWorld w;
  w.input.injectTouch(3, TouchPhase::Began, {100, 50});
  w.frame();
  ASSERT_EQ(w.input.touchCount(), 1);
  EXPECT_EQ(w.input.touch(0).fingerId, 3);
  EXPECT_EQ(w.input.touch(0).phase, TouchPhase::Began);
  w.frame();
  EXPECT_EQ(w.input.touch(0).phase, TouchPhase::Stationary);
  w.input.injectTouch(3, TouchPhase::Moved, {110, 40});
  w.frame();
  EXPECT_EQ(w.input.touch(0).phase, TouchPhase::Moved);
  // The delta is the new position minus the last one: (110, 40) - (100, 50) = (10, -10).
  EXPECT_EQ(w.input.touch(0).deltaPosition, Vec2(10, -10));
  w.frame();
  EXPECT_EQ(w.input.touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(w.input.touch(0).deltaPosition, Vec2(0, 0));
  w.input.injectTouch(3, TouchPhase::Ended, {110, 40});
  w.frame();
  // An ended touch stays listed for one frame so that readers can see its Ended phase; the next
  // frame drops it.
  ASSERT_EQ(w.input.touchCount(), 1);
  EXPECT_EQ(w.input.touch(0).phase, TouchPhase::Ended);
  w.frame();
  EXPECT_EQ(w.input.touchCount(), 0);
  EXPECT_THROW(w.input.touch(0), std::out_of_range);
}

TEST(InputTouches, ListOrderIsBeganOrderAndQuickTapsAreNotLost) {
  InputWorld w;
  w.input.injectTouch(5, TouchPhase::Began, {1, 1});
  w.input.injectTouch(2, TouchPhase::Began, {2, 2});
  w.input.injectTouch(2, TouchPhase::Ended, {2, 2});  // down and up before one frame passed
  w.input.injectTouch(9, TouchPhase::Moved, {3, 3});  // never began: ignored
  w.frame();
  ASSERT_EQ(w.input.touchCount(), 2);
  EXPECT_EQ(w.input.touch(0).fingerId, 5);
  EXPECT_EQ(w.input.touch(1).fingerId, 2);
  // Finger 2 began and ended before this frame. Began is shown first and Ended waits for the next
  // frame, so a tap shorter than a frame still passes through both phases.
  EXPECT_EQ(w.input.touch(1).phase, TouchPhase::Began);
  EXPECT_EQ(w.input.nextFreeFingerId(), 0);
  w.frame();
  ASSERT_EQ(w.input.touchCount(), 2);
  EXPECT_EQ(w.input.touch(1).phase, TouchPhase::Ended);
  w.frame();
  ASSERT_EQ(w.input.touchCount(), 1);
  EXPECT_EQ(w.input.touch(0).fingerId, 5);
}

TEST(InputTouches, ReleaseAllCancelsTouchesAndLiftsEverything) {
  InputWorld w;
  w.input.injectTouch(0, TouchPhase::Began, {1, 1});
  w.input.injectKey("W", true);
  w.input.injectMouseButton(0, true);
  w.frame();
  w.frame();
  // No frame runs after this call, so the checks below need the release to take effect at once.
  w.input.releaseAll();
  EXPECT_EQ(w.input.touch(0).phase, TouchPhase::Cancelled);
  EXPECT_FALSE(w.input.key("W"));
  EXPECT_FALSE(w.input.mouseButton(0));
  EXPECT_EQ(w.input.axis("Vertical"), 0.0f);
}

class FixedSource final : public AxisSource {
 public:
  float h = 0;
  float axisValue(std::string_view axis, const Input&) const override { return axis == "Horizontal" ? h : 0; }
};

TEST(InputAxes, FromKeysSourcesAndScripts) {
  struct Case {
    std::vector<const char*> keys;
    float horizontal, vertical;
  };
  // Arrow keys and letters feed the same axes, and opposite keys cancel: Left with Right gives 0,
  // as does W with Down.
  const Case cases[] = {
      {{}, 0, 0},          {{"Right"}, 1, 0}, {{"A"}, -1, 0},        {{"Left", "Right"}, 0, 0},
      {{"Up", "D"}, 1, 1}, {{"S"}, 0, -1},    {{"W", "Down"}, 0, 0},
  };
  for (const Case& c : cases) {
    InputWorld w;
    for (const char* k : c.keys) w.input.injectKey(k, true);
    w.frame();
    EXPECT_EQ(w.input.axis("Horizontal"), c.horizontal) << c.keys.size();
    EXPECT_EQ(w.input.axis("Vertical"), c.vertical) << c.keys.size();
  }

  InputWorld w;
  FixedSource joystick;
  // Input is given the address, so later changes to joystick.h show in the next axis read without
  // running a frame.
  w.input.addAxisSource(&joystick);
  joystick.h = -0.4f;
  EXPECT_FLOAT_EQ(w.input.axis("Horizontal"), -0.4f);
  w.input.setAxisValue("Horizontal", 0.5f);  // the larger magnitude wins
  EXPECT_FLOAT_EQ(w.input.axis("Horizontal"), 0.5f);
  joystick.h = 3.0f;  // out of range: clamped
  EXPECT_FLOAT_EQ(w.input.axis("Horizontal"), 1.0f);
  w.input.removeAxisSource(&joystick);
  w.input.setAxisValue("Horizontal", 0.0f);
  EXPECT_EQ(w.input.axis("Horizontal"), 0.0f);
  EXPECT_EQ(w.input.axis("Nope"), 0.0f);
}

}  // namespace
}  // namespace farm
