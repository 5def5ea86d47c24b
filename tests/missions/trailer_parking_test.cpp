// The parking spot on a small fixture: the test mission scene (its level controller, flags
// and pause dialog) with a trigger box, a gauge, a marker and two kinematic boxes standing
// in for tractor and trailer, moved in and out so the real trigger events reach the spot.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "level/mission_world.h"
#include "missions/trailer_parking.h"
#include "physics/builders.h"

namespace farm {
namespace {

using game::GameController;
using game::TrailerParking;

const Vec3 kOutside{0, 1, 40};

struct Spot {
  test::MissionWorld m{3};
  GameObject* tractor;
  GameObject* trailer;
  GameObject* gauge;
  GameObject* base;
  TrailerParking* parking;
  std::vector<std::string> events;  // the spot's trigger events, to find the frame they land in

  Spot() {
    Physics::of(m.world);
    GameObject& spot = test::makeTrigger(m.world, "ParkingSpot", {0, 1, 0}, {6, 2, 14});
    gauge = &m.world.createObject("Gauge");
    auto& image = gauge->addComponent<ui::Image>();
    image.type = ui::Image::Type::Filled;
    image.setFillAmount(0);
    gauge->setActive(false);
    base = &m.world.createObject("Marker");
    base->setActive(false);
    parking = &spot.addComponent<TrailerParking>();
    spot.addComponent<test::EventRecorder>().log = &events;
    parking->parkingimage = Ref<ui::Image>(&image);
    parking->parkingBase = Ref<GameObject>(base);
    tractor = &test::makeBox(m.world, "Tractor", kOutside, {2, 2, 4}, 1, true);
    trailer = &test::makeBox(m.world, "Trailer", kOutside + Vec3(10, 0, 0), {2, 2, 4}, 1, true);
    m.runUntilStarted();  // the pause button answers from here on
  }
  void move(GameObject* o, Vec3 to) { o->transform().setPosition(to); }
  float fill() const { return parking->parkingimage->fillAmount(); }
  int completions() const { return m.count("result", "1"); }
};

// A move lands in the next physics step (not every 1/60 s frame has one of 0.02 s), in the
// same frame before the gauge step; a step's frames count from that frame on.
enum class Op { Wait, TractorIn, TractorOut, TrailerIn, TrailerOut, Pause, Resume, TimeOut };

struct Step {
  Op op;
  int frames;  // frames run after the op (the op's own frame included)
  float fill;  // expected afterwards
  bool parked;
  bool gaugeShown, baseShown;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  int completions;  // after 3 s more of scaled time
};

// Applies the op and returns how many of the step's frames it ran.
int apply(Spot& s, Op op) {
  const size_t before = s.events.size();
  auto untilEvent = [&] {
    for (int n = 0; s.events.size() == before && n < 10; ++n) s.m.world.runFrame(test::kFrame);
    EXPECT_GT(s.events.size(), before) << "no trigger event";
    return 1;  // the frame the event landed in
  };
  switch (op) {
    case Op::Wait: return 0;
    case Op::TractorIn: s.move(s.tractor, {0, 1, -3}); return untilEvent();
    case Op::TractorOut: s.move(s.tractor, kOutside); return untilEvent();
    case Op::TrailerIn: s.move(s.trailer, {0, 1, 3}); return untilEvent();
    case Op::TrailerOut: s.move(s.trailer, kOutside + Vec3(10, 0, 0)); return untilEvent();
    case Op::Pause: s.m.tap("Canvas/PauseButton"); return 3;
    case Op::Resume: s.m.tap("Canvas/PauseDialog/Resume"); return 3;
    case Op::TimeOut: s.m.result(game::kGameOver); return 0;  // what the timer sends at the limit
  }
  return 0;
}

TEST(TrailerParking, GaugeFillsOnlyWhileNothingHasLeftAndReportsOnce) {
  const Case cases[] = {
      {"enter, leave after 50 frames, enter again",
       {{Op::TractorIn, 50, 0.50f, false, true, true},
        {Op::TractorOut, 1, 0, false, true, false},
        {Op::TractorIn, 99, 0.99f, false, true, true},
        {Op::Wait, 1, 1, true, false, false}},
       1},
      {"two inside, the first to leave empties it",
       {{Op::TractorIn, 1, 0.01f, false, true, true},
        {Op::TrailerIn, 30, 0.31f, false, true, true},
        {Op::TrailerOut, 1, 0, false, true, false},
        {Op::Wait, 60, 0, false, true, false},  // the tractor is still inside
        {Op::TrailerIn, 100, 1, true, false, false}},
       1},
      {"entering again after parking shows the marker only",
       {{Op::TractorIn, 100, 1, true, false, false},
        {Op::TractorOut, 2, 1, true, false, false},
        {Op::TractorIn, 2, 1, true, false, true}},
       1},
      {"the level times out within the 2 s after parking",
       {{Op::TractorIn, 100, 1, true, false, false}, {Op::TimeOut, 60, 1, true, false, false}},
       0},
      {"the gauge stands still while paused",
       {{Op::TractorIn, 30, 0.30f, false, true, true},
        {Op::Pause, 120, 0.31f, false, true, true},  // the press frame still fills
        {Op::Resume, 70, 1, true, false, false}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spot s;
    int k = 0;
    for (const Step& st : c.steps) {
      const int ran = apply(s, st.op);
      ASSERT_LE(ran, st.frames) << "step " << k;
      test::runFrames(s.m.world, st.frames - ran);
      EXPECT_NEAR(s.fill(), st.fill, 1e-4f) << "step " << k;
      EXPECT_EQ(s.parking->parked, st.parked) << "step " << k;
      EXPECT_EQ(s.gauge->activeSelf(), st.gaugeShown) << "step " << k;
      EXPECT_EQ(s.base->activeSelf(), st.baseShown) << "step " << k;
      ++k;
    }
    test::runFrames(s.m.world, 180);
    EXPECT_EQ(s.completions(), c.completions);
    EXPECT_TRUE(s.m.log.eventsOf("fault").empty());
  }
}

// Presses pause (what the pause button calls) in the frame the parking report comes due,
// after that frame's clock has moved: the report must wait, not drop the win.
class PauseWhenDue final : public Behaviour {
 public:
  double due = -1;
  bool pressed = false;
  void update() override {
    if (pressed || due < 0 || world().time().time() < due) return;
    pressed = true;
    world().find("Main Camera")->getComponent<GameController>()->PauseGame();
  }
};

TEST(TrailerParking, APausePressedAsTheReportComesDueDelaysTheWinUntilTheResume) {
  Spot s;
  auto& presser = s.m.at("Main Camera").addComponent<PauseWhenDue>();
  test::runFrames(s.m.world, 1);
  apply(s, Op::TractorIn);
  for (int f = 0; f < 200 && !s.parking->parked; ++f) s.m.world.runFrame(test::kFrame);
  ASSERT_TRUE(s.parking->parked);
  presser.due = s.m.world.time().time() + TrailerParking::kReportDelay;
  test::runFrames(s.m.world, 150);
  ASSERT_TRUE(presser.pressed);
  EXPECT_TRUE(GameController::IsGamePaused);
  EXPECT_EQ(s.completions(), 0) << "no win while the pause dialog is open";
  s.m.tap("Canvas/PauseDialog/Resume");
  test::runFrames(s.m.world, 5);
  EXPECT_EQ(s.completions(), 1);
  EXPECT_TRUE(GameController::IsGameOver);
  EXPECT_TRUE(s.m.log.eventsOf("fault").empty());
}

}  // namespace
}  // namespace farm
