// The touch steering wheel: its rects at three screen sizes, touch sequences (turning,
// crossing the horizontal, clamping, springing back, two fingers, pause, hidden wheel), the
// desktop axis and mouse, and what the GUI pass draws.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/render/gui.h"
#include "engine/ui/script_player.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "ui/ui_builders.h"
#include "vehicle/rotation.h"

namespace farm {
namespace {

using game::GameController;
using game::Rotation;
using game::RotationCarController;

// A started level, the wheel shown or not; the world puts the flags back when it goes.
void resetFlags(bool showSteering = true) {
  game::LevelFlags::reset();
  GameController::isstarted = true;
  GameController::showSteering = showSteering;
}

struct WheelWorld : test::UiWorld {
  Rotation* wheel = nullptr;
  VehicleController* vc = nullptr;

  explicit WheelWorld(int w = 800, int h = 480, PlatformCode p = PlatformCode::Android) : UiWorld(w, h, p) {
    resetFlags();
    GameObject& car = world.createObject("Tractor");
    vc = &car.addComponent<VehicleController>();
    auto& in = car.addComponent<VehicleStandardInput>();
    wheel = &car.addComponent<Rotation>();
    wheel->CCV = &in;
    frame();
  }
  // Screen point at `degrees` (counter-clockwise from +x) and `r` pixels from the wheel's centre.
  Vec2 around(float degrees, float r = 40) const {
    const float h = static_cast<float>(world.screen().height);
    const Vec2 c(wheel->stx + wheel->steeringRect.width * 0.5f, h - wheel->sty - wheel->steeringRect.height * 0.5f);
    const float a = glm::radians(degrees);
    return c + r * Vec2(std::cos(a), std::sin(a));
  }
  void touchAt(int finger, TouchPhase ph, Vec2 pos) {
    input->injectTouch(finger, ph, pos);
    frame();
  }
};

TEST(VehicleSteering, RectsFromTheSteeringPictureAtThreeScreens) {
  struct Case {
    int w, h;
    Rect rect, area;
  };
  // By hand: stx = 52/800 W, sty = 300/480 H, side = 168/800 W - 111; area (0, sty - 30,
  // 228/800 W, 308/480 H).
  const Case cases[] = {
      {800, 480, {52, 300, 57, 57}, {0, 270, 228, 308}},
      {1280, 720, {83.2f, 450, 157.8f, 157.8f}, {0, 420, 364.8f, 462}},
      {2400, 1080, {156, 675, 393, 393}, {0, 645, 684, 693}},
  };
  for (const Case& c : cases) {
    WheelWorld u(c.w, c.h);
    const Rotation& r = *u.wheel;
    ASSERT_TRUE(r.texture_steering);
    EXPECT_EQ(r.texture_steering->width, 168);
    EXPECT_FLOAT_EQ(r.stx, c.rect.x) << c.w;
    EXPECT_FLOAT_EQ(r.sty, c.rect.y) << c.w;
    for (auto [got, want] : {std::pair{r.steeringRect, c.rect}, std::pair{r.steeringRect2, c.area}}) {
      EXPECT_FLOAT_EQ(got.x, want.x) << c.w;
      EXPECT_FLOAT_EQ(got.y, want.y) << c.w;
      EXPECT_NEAR(got.width, want.width, 1e-4f) << c.w;
      EXPECT_NEAR(got.height, want.height, 1e-4f) << c.w;
    }
  }
  // The second wheel: 62/800 W, 240/480 H, side 168/800 W - 55.
  test::UiWorld u(1280, 720, PlatformCode::Android);
  auto& second = u.world.createObject("Wheel").addComponent<RotationCarController>();
  u.frame();
  EXPECT_FLOAT_EQ(second.stx, 99.2f);
  EXPECT_FLOAT_EQ(second.sty, 360);
  EXPECT_NEAR(second.steeringRect.width, 213.8f, 1e-4f);
  EXPECT_NEAR(second.steeringRect2.height, 462, 1e-4f);
}

TEST(VehicleSteering, TouchSequences) {
  // One touch event per frame; `total` (and the release flag) after each frame.
  struct Ev {
    int finger;
    TouchPhase phase;
    float deg;  // around the centre; > 900: at the screen's right edge (outside the area)
    float total;
    bool released;
  };
  struct Case {
    const char* name;
    float startTotal;
    std::vector<Ev> events;
  };
  using P = TouchPhase;
  std::vector<Ev> quarter = {{0, P::Began, 137.5f, 0, false}};
  for (float a = 132.5f; a > 45; a -= 5)
    quarter.push_back({0, P::Moved, a, 137.0f - static_cast<float>(std::trunc(a + 5)), false});
  const std::vector<Case> cases = {
      // 137 down to 52: the last move (to 47.5) is read at the next event.
      {"quarter turn clockwise", 0, quarter},
      {"anticlockwise turns negative",
       0,
       {{0, P::Began, 42.5f, 0, false}, {0, P::Moved, 52.5f, 0, false}, {0, P::Moved, 62.5f, -10, false}}},
      {"crossing the horizontal adds nothing",
       0,
       {{0, P::Began, 2.5f, 0, false},
        {0, P::Moved, -2.5f, 0, false},
        {0, P::Moved, -7.5f, 0, false},
        {0, P::Moved, -12.5f, 5, false}}},
      {"lower half clockwise",
       0,
       {{0, P::Began, -12.5f, 0, false}, {0, P::Moved, -32.5f, 0, false}, {0, P::Moved, -52.5f, 20, false}}},
      {"clamped at 270 by the next drag and the GUI pass",
       265,
       {{0, P::Began, 97.5f, 265, false}, {0, P::Moved, 87.5f, 265, false}, {0, P::Moved, 77.5f, 270, false}}},
      {"release springs back 14 a frame to exactly 0",
       100,
       {{0, P::Began, 90, 100, false},
        {0, P::Ended, 90, 86, true},
        {-1, P::Ended, 0, 72, true},
        {-1, P::Ended, 0, 58, true},
        {-1, P::Ended, 0, 44, true},
        {-1, P::Ended, 0, 30, true},
        {-1, P::Ended, 0, 16, true},
        {-1, P::Ended, 0, 2, true},
        {-1, P::Ended, 0, 0, false}}},
      {"no touches keep springing back without a release event",
       -30,
       {{-1, P::Ended, 0, -16, true}, {-1, P::Ended, 0, -2, true}, {-1, P::Ended, 0, 0, false}}},
      {"a second finger moving in the area turns; lifting it does not release",
       0,
       {{0, P::Began, 137.5f, 0, false},
        {1, P::Began, 999, 0, false},
        {1, P::Moved, 127.5f, 0, false},
        {1, P::Moved, 117.5f, 10, false},
        {1, P::Ended, 117.5f, 10, false},
        {0, P::Stationary, 137.5f, 10, false}}},
      {"lifting the finger that began there releases",
       40,
       {{0, P::Began, 90, 40, false}, {1, P::Began, 999, 40, false}, {0, P::Ended, 90, 26, true}}},
      // (The empty first frame already released the wheel.)
      {"a touch beginning outside the area does nothing", 0, {{0, P::Began, 999, 0, true}, {0, P::Moved, 999, 0, true}}},
  };
  for (const Case& c : cases) {
    WheelWorld u;
    u.wheel->total = c.startTotal;
    const Vec2 outside(790, 240);
    for (size_t i = 0; i < c.events.size(); ++i) {
      const Ev& e = c.events[i];
      if (e.finger >= 0) u.input->injectTouch(e.finger, e.phase, e.deg > 900 ? outside : u.around(e.deg));
      u.frame();
      EXPECT_FLOAT_EQ(u.wheel->total, e.total) << c.name << ", event " << i;
      EXPECT_EQ(u.wheel->isMouseUp, e.released) << c.name << ", event " << i;
      if (std::abs(u.wheel->total) < 270) {  // at the clamp the GUI pass trims after the write
        EXPECT_FLOAT_EQ(u.vc->steerInput, u.wheel->total / 270) << c.name << ", event " << i;
      }
    }
  }
}

TEST(VehicleSteering, TheSteerInputMayPassOneForOneFrameAtTheClamp) {
  WheelWorld u;
  u.wheel->total = 265;
  u.touchAt(0, TouchPhase::Began, u.around(97.5f));
  u.touchAt(0, TouchPhase::Moved, u.around(87.5f));
  u.touchAt(0, TouchPhase::Moved, u.around(77.5f));
  // The drag added 10 after its clamp: 275 reached the vehicle before the GUI pass clamped.
  EXPECT_FLOAT_EQ(u.vc->steerInput, 275.0f / 270.0f);
  EXPECT_FLOAT_EQ(u.wheel->total, 270);
  u.touchAt(0, TouchPhase::Stationary, u.around(77.5f));
  EXPECT_FLOAT_EQ(u.vc->steerInput, 1);
}

TEST(VehicleSteering, PausedWheelKeepsWritingItsAngleAndIgnoresTouches) {
  WheelWorld u;
  u.wheel->Pause(true);
  u.wheel->total = 135;
  for (int i = 0; i < 5; ++i) {
    if (i == 1) u.input->injectTouch(0, TouchPhase::Began, u.around(90));
    if (i == 2) u.input->injectTouch(0, TouchPhase::Moved, u.around(45));
    u.frame();
    EXPECT_FLOAT_EQ(u.vc->steerInput, 0.5f) << i;
  }
  EXPECT_FLOAT_EQ(u.wheel->total, 135);
  // The second wheel skips its whole step while paused, and steers nothing.
  auto& second = u.world.createObject("Wheel").addComponent<RotationCarController>();
  u.frame();
  second.total = 50;
  second.isMouseUp = true;
  second.Pause(true);
  u.frame(3);
  EXPECT_FLOAT_EQ(second.total, 50);
  second.Pause(false);
  u.frame();
  EXPECT_FLOAT_EQ(second.total, 36);
}

TEST(VehicleSteering, DrawnOnlyWhileShownAndNeitherOverNorPausedButAlwaysSteering) {
  struct Case {
    const char* name;
    bool over, paused, shown;
    bool drawn;
  };
  const Case cases[] = {
      {"running", false, false, true, true},
      {"steering not shown yet", false, false, false, false},
      {"game over", true, false, true, false},
      {"paused", false, true, true, false},
  };
  for (const Case& c : cases) {
    WheelWorld u;
    GameController::IsGameOver = c.over;
    GameController::IsGamePaused = c.paused;
    GameController::showSteering = c.shown;
    u.wheel->total = 120;
    u.touchAt(0, TouchPhase::Began, u.around(137.5f));
    u.touchAt(0, TouchPhase::Moved, u.around(127.5f));
    u.touchAt(0, TouchPhase::Moved, u.around(117.5f));
    EXPECT_FLOAT_EQ(u.wheel->total, 130) << c.name;
    EXPECT_FLOAT_EQ(u.vc->steerInput, 130.0f / 270.0f) << c.name;
    const auto& draws = Gui::of(u.world).calls();
    ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u) << c.name;
    if (!c.drawn) continue;
    const GuiDraw& d = draws[0];
    EXPECT_EQ(d.rect, u.wheel->steeringRect);
    EXPECT_EQ(d.depth, 2);
    EXPECT_EQ(d.color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(d.texture, u.wheel->texture_steering);
    // Turned 130 degrees clockwise about the rect's centre: the top left corner ends up
    // right of and below the centre.
    const Vec2 centre = d.rect.center();
    const Vec2 tl = d.corners()[0];
    const float r = glm::length(Vec2(d.rect.width, d.rect.height)) * 0.5f;
    const float a = glm::radians(225.0f + 130.0f);  // top left sits at 225 degrees, y down
    EXPECT_NEAR(tl.x, centre.x + r * std::cos(a), 1e-3f);
    EXPECT_NEAR(tl.y, centre.y + r * std::sin(a), 1e-3f);
  }
}

TEST(VehicleSteering, DesktopAxisTurnsAndSpringsBackOnceTheKeyIsLetGo) {
  WheelWorld u(800, 480, PlatformCode::DesktopEditor);
  const std::vector<std::pair<float, float>> steps = {{1, 8}, {1, 16},  {1, 24},   {0.5f, 28}, {0, 14}, {0, 0},
                                                      {0, 0}, {-1, -8}, {-1, -16}, {0, -2},    {0, 0}};
  for (size_t i = 0; i < steps.size(); ++i) {
    ui::axis(u.world, "Horizontal", steps[i].first);
    u.frame();
    EXPECT_FLOAT_EQ(u.wheel->total, steps[i].second) << "frame " << i;
  }
  EXPECT_FALSE(u.wheel->isMouseUp);
}

TEST(VehicleSteering, DesktopMouseTurnsAnywhereAndReleasesOnButtonUp) {
  WheelWorld u(800, 480, PlatformCode::DesktopEditor);
  // The mouse is not tested against the touch area: a big circle far out still turns it.
  const auto far = [&](float deg) { return u.around(deg, 300); };
  u.input->injectMousePosition(far(137.5f));
  u.input->injectMouseButton(Input::kMouseLeft, true);
  u.frame();  // press, then a drag at the same point
  EXPECT_FLOAT_EQ(u.wheel->total, 0);
  for (float a : {127.5f, 117.5f, 107.5f}) {
    u.input->injectMousePosition(far(a));
    u.frame();
  }
  EXPECT_FLOAT_EQ(u.wheel->total, 20);
  u.input->injectMouseButton(Input::kMouseLeft, false);
  u.frame();
  EXPECT_TRUE(u.wheel->isMouseUp);
  EXPECT_FLOAT_EQ(u.wheel->total, 6);
  u.frame();
  EXPECT_FLOAT_EQ(u.wheel->total, 0);
}

}  // namespace
}  // namespace farm
