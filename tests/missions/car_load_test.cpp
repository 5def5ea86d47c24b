// The car transporter's slots on a small fixture: the test mission scene (its level
// controller, flags and pause dialog) with two slot triggers, each with its own `CarLoad`
// over the same two cars (kinematic boxes with a vehicle controller and standard input),
// moved in and out so the real trigger events reach the slots.
#include <gtest/gtest.h>

#include "engine/cameras/cameras.h"
#include "engine/physics/physics.h"
#include "engine/vehicles/vehicles.h"
#include "level/mission_world.h"
#include "missions/car_load.h"
#include "physics/builders.h"

namespace farm {
namespace {

using game::CarLoad;
using game::GameController;

const Vec3 kOutside{0, 1, 40};
const Vec3 kSlotAt[2] = {{0, 1, 0}, {0, 1, -8}};

struct Transporter {
  test::MissionWorld m{3};
  GameObject* cars[2];
  GameObject* slots[2];
  GameObject* gauges[2];
  GameObject* markers[2];
  CarLoad* loads[2];
  GameObject* guide;
  VehicleCameraController* follow;

  explicit Transporter(bool shortParkings = false) {
    Physics::of(m.world);
    guide = &m.world.createObject("Guide");
    guide->setActive(false);
    follow = &m.at("Main Camera").addComponent<VehicleCameraController>();
    follow->followDistance = 12;
    follow->followHeight = 7;
    for (int i = 0; i < 2; ++i) {
      GameObject& car = test::makeBox(m.world, "Car " + std::to_string(i), kOutside + Vec3(6.0f * i, 0, 0), {2, 1, 4}, 1, true);
      car.setTag("Player");
      car.addComponent<VehicleController>();
      car.addComponent<VehicleStandardInput>();
      cars[i] = &car;
    }
    cars[1]->setActive(false);
    for (int i = 0; i < 2; ++i) {
      slots[i] = &test::makeTrigger(m.world, "Slot " + std::to_string(i), kSlotAt[i], {3, 2, 5});
      gauges[i] = &m.world.createObject("Gauge " + std::to_string(i));
      auto& image = gauges[i]->addComponent<ui::Image>();
      image.type = ui::Image::Type::Filled;
      gauges[i]->setActive(false);
      markers[i] = &m.world.createObject("Marker " + std::to_string(i));
      auto& marker = markers[i]->addComponent<ui::Image>();
      markers[i]->setActive(false);
      CarLoad& load = slots[i]->addComponent<CarLoad>();
      load.parkingimage = Ref<ui::Image>(&image);
      load.parkingBase = Ref<ui::Image>(&marker);
      load.waypoints = Ref<GameObject>(guide);
      loads[i] = &load;
    }
    for (CarLoad* load : loads) {
      load->cars = {Ref<GameObject>(cars[0]), Ref<GameObject>(cars[1])};
      load->parkings = {Ref<GameObject>(slots[0])};
      if (!shortParkings) load->parkings.emplace_back(slots[1]);
    }
    slots[1]->setActive(false);
    m.runUntilStarted();
  }
  float fill(int i) const { return loads[i]->parkingimage->fillAmount(); }
  int completions() const { return m.count("result", "1"); }
  // Moves `o` and runs frames until the trigger event has landed (the next physics step).
  void move(GameObject* o, Vec3 to) {
    o->transform().setPosition(to);
    m.frames(2);
  }
  // Drives car `i` into slot `i` and waits the 100 frames of the gauge.
  void park(int i) {
    move(cars[i], kSlotAt[i]);
    m.frames(100);
  }
};

TEST(CarLoad, OnlyAPlayerColliderFillsAndLeavingEmptiesTheGauge) {
  Transporter t;
  GameObject& traffic = test::makeBox(t.m.world, "Traffic", kOutside + Vec3(-8, 0, 0), {2, 1, 4}, 1, true);
  t.move(&traffic, kSlotAt[0]);
  t.m.frames(30);
  EXPECT_FALSE(t.loads[0]->inside());
  EXPECT_EQ(t.fill(0), 0);
  EXPECT_FALSE(t.markers[0]->activeSelf());
  t.move(&traffic, kOutside + Vec3(-8, 0, 0));

  t.move(t.cars[0], kSlotAt[0]);
  EXPECT_TRUE(t.markers[0]->activeSelf());
  t.m.frames(40);
  EXPECT_GT(t.fill(0), 0.35f);
  EXPECT_TRUE(t.gauges[0]->activeSelf());
  t.cars[0]->transform().setPosition(kOutside);
  t.m.frames(2);
  EXPECT_FALSE(t.markers[0]->activeSelf());
  EXPECT_EQ(t.fill(0), 0) << "empty on the frame after leaving";
  EXPECT_FALSE(t.loads[0]->parked);
}

TEST(CarLoad, EachCarParksHandsOverAndTheLastReportsOnce) {
  Transporter t;
  auto* vc0 = t.cars[0]->getComponent<VehicleController>();
  auto* in0 = t.cars[0]->getComponent<VehicleStandardInput>();
  in0->forward = 1;
  t.move(t.cars[0], kSlotAt[0]);
  for (int n = 0; n < 120 && !t.loads[0]->parked; ++n) t.m.frames(1);
  ASSERT_TRUE(t.loads[0]->parked);
  // Parked: the gauge took 100 frames in a row, then everything of slot 0 goes at once.
  EXPECT_FALSE(t.gauges[0]->activeSelf());
  EXPECT_FALSE(t.markers[0]->activeSelf());
  EXPECT_FALSE(t.slots[0]->activeSelf());
  EXPECT_FALSE(vc0->enabled());
  EXPECT_EQ(in0->forward, 0);
  EXPECT_TRUE(t.cars[0]->activeSelf()) << "a parked car stays, with its body";
  EXPECT_EQ(GameController::counter, 1);

  // The next car 1.5 s later, with the camera on it at 8 and 4 whatever it had before.
  const double parkedAt = t.m.world.time().timeSinceLevelLoadAsDouble();
  t.m.runTo(parkedAt + 1.45);
  EXPECT_FALSE(t.cars[1]->activeSelf());
  t.m.runTo(parkedAt + 1.52);
  EXPECT_TRUE(t.cars[1]->activeSelf());
  EXPECT_TRUE(t.slots[1]->activeSelf());
  EXPECT_TRUE(t.guide->activeSelf());
  EXPECT_TRUE(t.cars[1]->getComponent<VehicleController>()->enabled());
  EXPECT_EQ(t.follow->target.get(), &t.cars[1]->transform());
  EXPECT_EQ(t.follow->followDistance, 8);
  EXPECT_EQ(t.follow->followHeight, 4);

  t.park(1);
  ASSERT_TRUE(t.loads[1]->parked);
  const double lastAt = t.m.world.time().timeSinceLevelLoadAsDouble();
  t.m.runTo(lastAt + 2.9);
  EXPECT_EQ(t.completions(), 0) << "the report comes 1.5 s after the empty hand-over";
  t.m.frames(15);  // past 3 s (a success stops scaled time)
  EXPECT_EQ(t.completions(), 1);
  t.m.frames(300);
  EXPECT_EQ(t.completions(), 1);
  EXPECT_TRUE(t.m.events("fault").empty());
}

TEST(CarLoad, APauseAtTheReportDelaysItAndAnEndedLevelDropsIt) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "level over" : "paused");
    Transporter t;
    t.park(0);
    t.m.frames(100);  // car 1 handed over
    t.park(1);
    World& w = t.m.world;
    double scheduled = -1;
    for (int n = 0; n < 600 && scheduled < 0; ++n) {
      t.m.frames(1);
      if (w.isInvoking(*t.loads[1], "missionCompleted")) scheduled = w.time().timeSinceLevelLoadAsDouble();
    }
    ASSERT_GE(scheduled, 0);
    const double due = scheduled + CarLoad::kReportDelay;
    while (w.time().timeSinceLevelLoadAsDouble() + 2 * test::kFrame < due - 1e-9) t.m.frames(1);
    // The frame after next crosses the report's time; the pause lands at its start.
    if (over) {
      t.m.result(game::kGameOver);
      t.m.frames(2);
    } else {
      ASSERT_TRUE(ui::press(w, "Canvas/PauseButton"));
      t.m.frames(1);
      ASSERT_TRUE(ui::release(w, "Canvas/PauseButton"));
      t.m.frames(1);
      ASSERT_TRUE(GameController::IsGamePaused);
      ASSERT_GE(w.time().timeSinceLevelLoadAsDouble(), due - 1e-9) << "the report came due while paused";
    }
    t.m.frames(600);
    EXPECT_EQ(t.completions(), 0);
    if (!over) {
      t.m.tap("Canvas/PauseDialog/Resume");
      t.m.frames(5);
      EXPECT_EQ(t.completions(), 1) << "the report waited for the resume";
      t.m.frames(300);
      EXPECT_EQ(t.completions(), 1);
    }
  }
}

TEST(CarLoad, ParkingsShorterThanCarsIsALoggedFaultNotACrash) {
  Transporter t(/*shortParkings=*/true);
  t.park(0);
  t.m.frames(100);
  EXPECT_TRUE(t.cars[1]->activeSelf()) << "the hand-over goes on";
  const auto faults = t.m.events("fault");
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults.front().find("parkings[1]"), std::string::npos) << faults.front();
  EXPECT_EQ(GameController::counter, 1);
}

}  // namespace
}  // namespace farm
