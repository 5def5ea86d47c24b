// The crossing's light and red-light check: the cycle in scaled time, the image shown only
// while the player's vehicle is in the zone, and one report for an entry on anything but green.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/material.h"
#include "engine/render/render.h"
#include "support/fixtures.h"
#include "traffic/road.h"
#include "traffic/signal_lamps.h"

namespace farm {
namespace {

using game::PassCheck;
using game::SignalController;
using test::Road;

enum class Phase { Red, Yellow, Green };

// Puts a light and a red-light check on one road, 40 units apart in x, so a vehicle on the line
// trigger does not also stand in the zone that shows the picture. The check gets no reference to
// the light, so the tests ask both for their phase separately. Declare a new Crossing for each
// scenario, because the scene clock and the check's report start over with it.
struct Crossing {
  Road r;
  SignalController* light;
  PassCheck* check;
  GameObject* zone;
  GameObject* line;

  Crossing() {
    zone = &test::makeTrigger(r.m.world, "Zone", {0, 1, 0}, {8, 4, 30});
    zone->setLayer(kIgnoreRaycastLayer);
    light = &zone->addComponent<SignalController>();
    light->signal = Ref<ui::Image>(r.signal);
    light->redSignal = r.red;
    light->yellowSignal = r.yellow;
    light->greenSignal = r.green;
    line = &test::makeTrigger(r.m.world, "Line", {40, 1, 0}, {8, 4, 4});
    line->setLayer(kIgnoreRaycastLayer);
    check = &line->addComponent<PassCheck>();
  }
  Phase lightPhase() const {
    // The three flags are added as numbers, so both no phase and two phases at once fail here.
    // Without this the return below would quietly call "none set" Green.
    EXPECT_EQ(int(light->isRedNow()) + light->isYellowNow() + light->isGreenNow(), 1);
    return light->isRedNow() ? Phase::Red : light->isYellowNow() ? Phase::Yellow : Phase::Green;
  }
  Phase checkPhase() const {
    EXPECT_EQ(int(check->isRedNow()) + check->isYellowNow() + check->isGreenNow(), 1);
    return check->isRedNow() ? Phase::Red : check->isYellowNow() ? Phase::Yellow : Phase::Green;
  }
  // The post's three lamps following the light, each with its own on and off material.
  struct Lamps {
    game::SignalLamps* lamps;
    MeshRenderer* r[3];
  };
  Lamps addLamps() {
    Lamps l{&zone->addComponent<game::SignalLamps>(), {}};
    // The lamps get the light itself, not the picture, which is why they can follow the phase
    // while the image is disabled.
    l.lamps->light = Ref<SignalController>(light);
    for (int i = 0; i < 3; ++i) l.r[i] = &r.m.world.createObject("Lamp " + std::to_string(i)).addComponent<MeshRenderer>();
    l.lamps->redLamp = l.r[0], l.lamps->yellowLamp = l.r[1], l.lamps->greenLamp = l.r[2];
    // Each of the six slots gets a Material object of its own, so comparing pointers later tells
    // which lamp shows which state. One shared material would let a wrong lamp pass.
    for (auto* m :
         {&l.lamps->redOn, &l.lamps->redOff, &l.lamps->yellowOn, &l.lamps->yellowOff, &l.lamps->greenOn, &l.lamps->greenOff})
      *m = std::make_shared<Material>();
    return l;
  }
  // A move lands in the next physics step; a few frames carry it and its trigger events.
  void move(GameObject& o, Vec3 to) {
    o.transform().setPosition(to);
    r.frames(3);
  }
};

// Far behind both triggers in z. Vehicles wait here before they enter and come back here to leave.
const Vec3 kAway{0, 1, -100};

TEST(Signals, CycleRedYellowGreenInScaledTimeAndStayInPhase) {
  Crossing c;
  c.r.m.frames(1);  // both start with red in the scene's first frame
  EXPECT_FALSE(c.r.signal->enabled());
  EXPECT_EQ(c.r.signal->sprite, c.r.red);
  struct Mark {
    double at;  // seconds into a cycle
    Phase phase;
  };
  // The marks sit 0.1 s either side of each change: red until 8, yellow until 9.5, green until
  // 22.5. The last one already belongs to the next cycle, so 22.6 of one cycle and 0.1 of the
  // following one are the same moment and time never has to run backwards.
  const Mark marks[] = {{0.1, Phase::Red},   {7.9, Phase::Red},    {8.1, Phase::Yellow}, {9.4, Phase::Yellow},
                        {9.6, Phase::Green}, {22.4, Phase::Green}, {22.6, Phase::Red}};
  for (int cycle = 0; cycle < 10; ++cycle)
    for (const Mark& m : marks) {
      // Ten cycles reach 225.1 s. Timing error that adds up from cycle to cycle shows once it
      // passes the 0.1 s margin of the marks.
      c.r.m.runTo(cycle * 22.5 + m.at);
      SCOPED_TRACE("cycle " + std::to_string(cycle) + " at " + std::to_string(m.at));
      EXPECT_EQ(c.lightPhase(), m.phase);
      EXPECT_EQ(c.checkPhase(), m.phase);
      EXPECT_EQ(c.r.signal->sprite, m.phase == Phase::Red ? c.r.red : m.phase == Phase::Yellow ? c.r.yellow : c.r.green);
    }
}

TEST(Signals, PauseFreezesThePhase) {
  Crossing c;
  c.r.m.runUntilStarted();
  const double t0 = c.r.m.world.time().timeSinceLevelLoadAsDouble();
  // Just before the next change, wherever the objective left the cycle.
  const double inCycle = std::fmod(t0, 22.5);
  // Takes the start of the current cycle and adds the end of the current phase. With t0 = 30,
  // inCycle is 7.5, so the next change is 30 - 7.5 + 8 = 30.5 and the run stops at 30.3.
  const double nextChange = t0 - inCycle + (inCycle < 8 ? 8 : inCycle < 9.5 ? 9.5 : 22.5);
  c.r.m.runTo(nextChange - 0.2);
  const Phase before = c.lightPhase();
  c.r.m.tap("Canvas/PauseButton");
  // Thirty seconds at 60 frames a second, deliberately not a multiple of 22.5. Had the clock kept
  // running, red at 7.8 would end in green at 15.3, yellow at 9.3 in green at 16.8, and green at
  // 22.3 in red at 7.3, so each starting phase would be seen to change.
  c.r.frames(60 * 30);
  EXPECT_EQ(c.lightPhase(), before);
  EXPECT_EQ(c.checkPhase(), before);
  c.r.m.tap("Canvas/PauseDialog/Resume");
  // Half a second covers the 0.2 s that was left before the change, yet is shorter than the
  // shortest phase, yellow with 1.5 s.
  c.r.frames(30);
  EXPECT_NE(c.lightPhase(), before);
  EXPECT_EQ(c.checkPhase(), c.lightPhase());
}

TEST(Signals, ThePictureShowsWhileAPlayerColliderIsInTheZone) {
  Crossing c;
  GameObject& tractor = c.r.player("Tractor", "Truck", kAway);
  GameObject& trailer = c.r.player("Trailer", "Truck", kAway + Vec3(10, 0, 0));
  GameObject& traffic = c.r.player("Traffic", "Traffic", kAway + Vec3(20, 0, 0));
  c.r.frames(2);
  c.move(traffic, {0, 1, 5});
  EXPECT_FALSE(c.r.signal->enabled()) << "other tags are ignored";
  c.move(tractor, {0, 1, -5});
  EXPECT_TRUE(c.r.signal->enabled());
  // Entering and leaving are not counted per vehicle: the trailer's exit hides the picture
  // although the tractor never moved.
  c.move(trailer, {0, 1, 8});
  c.move(trailer, kAway + Vec3(10, 0, 0));
  EXPECT_FALSE(c.r.signal->enabled()) << "the first to leave hides it, the tractor still inside";
  c.move(trailer, {0, 1, 8});
  EXPECT_TRUE(c.r.signal->enabled()) << "each entry shows it again";
  // Done while the picture is showing, since only then can an exit that is wrongly acted on be
  // noticed.
  c.move(traffic, kAway + Vec3(20, 0, 0));
  EXPECT_TRUE(c.r.signal->enabled());
}

TEST(Signals, EnteringTheCheckOnAnythingButGreenReportsOnce) {
  struct Case {
    const char* name;
    double enterAt;       // scene seconds
    double leaveAt;       // 0: stays
    double enterAgainAt;  // 0: no second entry
    int results;
  };
  // Only the phase at the moment of entry counts. Entering at 20 is green, so staying past the
  // change at 22.5 and leaving at 26 reports nothing. Yellow at 8.7 reports just as red does, and
  // 25 is 2.5 s into the second cycle, red again.
  const Case cases[] = {
      {"red", 3, 0, 0, 1},
      {"yellow", 8.7, 0, 0, 1},
      {"green", 12, 0, 0, 0},
      {"green, inside through red, then out", 20, 26, 0, 0},
      {"red, out, in again on red: still one", 2, 4, 6, 1},
      {"red of the second cycle", 25, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Crossing c;
    GameObject& rig = c.r.player("Rig", "Truck", kAway);
    c.r.m.runTo(k.enterAt);
    c.move(rig, {40, 1, 0});
    if (k.leaveAt > 0) {
      c.r.m.runTo(k.leaveAt);
      c.move(rig, kAway);
    }
    if (k.enterAgainAt > 0) {
      c.r.m.runTo(k.enterAgainAt);
      c.move(rig, {40, 1, 0});
    }
    // Half a second more, so that a late or repeated report would still be counted.
    c.r.frames(30);
    EXPECT_EQ(c.r.results(3), k.results);
    EXPECT_EQ(c.check->reported(), k.results > 0);
  }
}

TEST(Signals, ARedPictureThatIsNotTheSharedSpriteIsWarnedAboutAtStart) {
  Crossing c;
  // Swapped before the first frame runs, because the sprite is compared at start.
  c.light->redSignal = c.r.m.world.resources().load<ui::Sprite>("Help/Yellow");
  c.r.frames(1);
  EXPECT_TRUE(c.r.m.log.hasMessage("redSignal is not the \"Help/Red\" sprite"));
}

TEST(Signals, ThePostsLampsFollowThePhaseWhetherOrNotThePictureShows) {
  Crossing c;
  Crossing::Lamps post = c.addLamps();
  game::SignalLamps& lamps = *post.lamps;
  MeshRenderer* const* r = post.r;
  // Scene seconds and the index of the lit lamp, in the order addLamps fills the array: 0 red, 1
  // yellow, 2 green. 23 is 0.5 s into the second cycle, and 12 lies well before the green starts
  // to blink.
  const std::pair<double, int> marks[] = {{1, 0}, {8.5, 1}, {12, 2}, {23, 0}};
  for (const auto& [at, lit] : marks) {
    c.r.m.runTo(at);
    SCOPED_TRACE(at);
    EXPECT_FALSE(c.r.signal->enabled());
    EXPECT_EQ(r[0]->material(), (lit == 0 ? lamps.redOn : lamps.redOff).get());
    EXPECT_EQ(r[1]->material(), (lit == 1 ? lamps.yellowOn : lamps.yellowOff).get());
    EXPECT_EQ(r[2]->material(), (lit == 2 ? lamps.greenOn : lamps.greenOff).get());
  }
}

// Green turns straight to red: its last seconds blink on the picture and the post, while the
// phase, the sprite traffic reads and the check stay green throughout.
TEST(Signals, AnEndingGreenBlinksWithoutLeavingGreen) {
  Crossing c;
  Crossing::Lamps post = c.addLamps();
  game::SignalLamps& lamps = *post.lamps;
  MeshRenderer* const* r = post.r;
  const float lit = c.r.signal->color.a;
  // Seconds into the cycle (green from 9.5 to 22.5, blinking from 19.5 at two a second).
  const std::pair<double, bool> marks[] = {{12, false},   {19.6, false}, {19.87, true},
                                           {20.1, false}, {20.37, true}, {22.45, true}};
  // Two blinks a second make a period of 0.5 s, lit first and then dark. 19.87 is 0.37 into a
  // period and dark, 20.1 is 0.1 into the next and lit, and 22.45 is 0.45 into the last and dark.
  for (int cycle = 0; cycle < 2; ++cycle)
    for (const auto& [at, dark] : marks) {
      c.r.m.runTo(cycle * 22.5 + at);
      SCOPED_TRACE("cycle " + std::to_string(cycle) + " at " + std::to_string(at));
      EXPECT_EQ(c.lightPhase(), Phase::Green);
      EXPECT_EQ(c.checkPhase(), Phase::Green);
      EXPECT_EQ(c.r.signal->sprite, c.r.green);
      EXPECT_EQ(c.light->greenBlinkDark(), dark);
      // The two bounds work as a pair. Dark means an alpha above zero but under half of the lit
      // value, so the picture dims without vanishing; lit means at least 99% of it, with 2.0 as an
      // upper bound that does not bind.
      EXPECT_LT(c.r.signal->color.a, dark ? lit * 0.5f : 2.0f);
      EXPECT_GT(c.r.signal->color.a, dark ? 0.0f : lit * 0.99f);
      EXPECT_EQ(r[2]->material(), (dark ? lamps.greenOff : lamps.greenOn).get());
    }
  // This is 45.5 s, half a second into the third cycle. The last mark left the picture dark, so
  // the full alpha has to be put back when red begins.
  c.r.m.runTo(22.5 + 23);
  EXPECT_EQ(c.lightPhase(), Phase::Red);
  EXPECT_FLOAT_EQ(c.r.signal->color.a, lit);
}

TEST(TrafficNames, EveryClassFieldAndMethodTheScenesUseIsRegistered) {
  // Each entry holds a class name, its fields and its methods, matched as text. Odd spellings such
  // as "distancrFromBody" or "AreaforChangePAth" must therefore stay the same here and in the
  // registration; renaming only one side fails the test.
  test::expectRegistered({
      {"SignalController", {"signal", "redSignal", "yellowSignal", "greenSignal"}, {"isRed", "isYellow", "isGreen"}},
      {"PassCheck", {}, {"isRed", "isYellow", "isGreen"}},
      {"SignalLamps",
       {"light", "redLamp", "yellowLamp", "greenLamp", "redOn", "redOff", "yellowOn", "yellowOff", "greenOn", "greenOff"},
       {}},
      {"TrafficCarController",
       {"signal",
        "isTruck",
        "TrailerTyre",
        "wheels",
        "frdisks",
        "tyre",
        "enginePower",
        "power",
        "brake",
        "steer",
        "maxSteer",
        "divider",
        "isForwardGear",
        "apply_gas",
        "CenterOfMAss",
        "waypoint",
        "target",
        "rotation",
        "temp",
        "AreaforChangePAth",
        "Rayheight",
        "RightSensorlength",
        "distancrFromBody",
        "LeftSensorlength",
        "RightAngle",
        "LeftAngle",
        "speedLimit",
        "stopCar",
        "followSignal"},
       {}},
  });
}

}  // namespace
}  // namespace farm
