// The on-screen joystick as a source of the virtual axes.
#include <gtest/gtest.h>

#include "engine/vehicles/joystick.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

// Presses and drags an on-screen joystick with an injected mouse, and reads the result from the
// virtual axes and the knob's position. It works both ways: a drag sets the axes, and axes set by
// keys or a script move the knob. Each change needs a frame before it can be read, apart from
// hiding the pad, which clears the axis at once. This first test covers dragging, release, presses
// outside the pad and hiding.
TEST(Joystick, DragInsideItsAreaFeedsTheAxesAndReleaseSpringsBack) {
  test::UiWorld u;
  GameObject& canvas = u.canvas();
  GameObject& pad = u.element(canvas, "Joystick", {0, 0}, {40, 40}, {160, 160});
  GameObject& knobObj = u.element(pad, "Knob", {0.5f, 0.5f}, {0, 0}, {60, 60});
  // Keeps the knob from catching the pointer, so the press lands on the pad beneath it.
  knobObj.getComponent<ui::Image>()->raycastTarget = false;
  auto& stick = pad.addComponent<Joystick>();
  stick.knob = Ref<ui::RectTransform>(knobObj.getComponent<ui::RectTransform>());
  u.frame();
  const Vec2 c = u.centre(pad);
  // Measured on screen, because the injected mouse positions are screen positions too.
  const float half = pad.getComponent<ui::RectTransform>()->screenRect().width * 0.5f;

  struct Step {
    const char* what;
    Vec2 at;
    bool down;
    float h, v;
  };
  // An axis is the offset divided by half the pad's width, held to length 1. The diagonal (-2, -2)
  // is about 2.83 long, so it shrinks to -0.7071 on both axes.
  const Step steps[] = {
      {"press right of centre", c + Vec2(half * 0.5f, 0), true, 0.5f, 0},
      {"drag up", c + Vec2(0, half * 0.25f), true, 0, 0.25f},
      {"drag beyond the edge", c + Vec2(half * 3, 0), true, 1, 0},
      {"diagonal is clamped to the disc", c + Vec2(-half * 2, -half * 2), true, -0.70710678f, -0.70710678f},
      {"release", c + Vec2(-half * 2, -half * 2), false, 0, 0},
      {"press outside the area", c + Vec2(half * 4, half * 4), true, 0, 0},
  };
  bool wasDown = false;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    u.input->injectMousePosition(s.at);
    // The button is injected when its state changes, so consecutive steps with it down form one
    // held drag, not several presses.
    if (s.down != wasDown) u.input->injectMouseButton(0, s.down);
    wasDown = s.down;
    u.frame();
    EXPECT_NEAR(u.input->axis("Horizontal"), s.h, 1e-4f);
    EXPECT_NEAR(u.input->axis("Vertical"), s.v, 1e-4f);
  }
  u.input->injectMouseButton(0, false);
  u.frame();
  EXPECT_EQ(stick.knob->anchoredPosition, Vec2(0.0f));

  // Hidden, it feeds nothing and forgets a held press.
  u.input->injectMousePosition(c + Vec2(half * 0.5f, 0));
  u.input->injectMouseButton(0, true);
  u.frame();
  EXPECT_NEAR(u.input->axis("Horizontal"), 0.5f, 1e-4f);
  pad.setActive(false);
  // Read with no frame in between, so the axis must be cleared by the hiding itself.
  EXPECT_EQ(u.input->axis("Horizontal"), 0.0f);
  EXPECT_FALSE(stick.held());
}

TEST(Joystick, TheKnobShowsTheAxesWhenKeysOrAScriptDriveThem) {
  test::UiWorld u;
  GameObject& pad = u.element(u.canvas(), "Joystick", {0, 0}, {40, 40}, {160, 160});
  GameObject& knobObj = u.element(pad, "Knob", {0.5f, 0.5f}, {0, 0}, {60, 60});
  auto& stick = pad.addComponent<Joystick>();
  stick.knob = Ref<ui::RectTransform>(knobObj.getComponent<ui::RectTransform>());
  u.frame();
  u.input->injectKey("W", true);
  u.frame();
  // The pad is 160 wide, so a full axis moves the knob 80.
  EXPECT_EQ(stick.knob->anchoredPosition, Vec2(0, 80)) << "W: the knob at the top edge";
  u.input->injectKey("D", true);
  u.frame();
  EXPECT_NEAR(glm::length(stick.knob->anchoredPosition), 80.0f, 0.01f) << "W and D: on the rim, not past it";
  // Both keys give (1, 1), which is cut back to the rim: about 56.6 on each axis.
  EXPECT_GT(stick.knob->anchoredPosition.x, 50.0f);
  u.input->injectKey("W", false);
  u.input->injectKey("D", false);
  u.input->setAxisValue("Horizontal", -0.5f);
  u.frame();
  // -0.5 of the 80 reach is -40.
  EXPECT_EQ(stick.knob->anchoredPosition, Vec2(-40, 0));
  u.input->setAxisValue("Horizontal", 0);
  u.frame();
  EXPECT_EQ(stick.knob->anchoredPosition, Vec2(0.0f)) << "let go, it is back at the centre";
}

}  // namespace
}  // namespace farm
