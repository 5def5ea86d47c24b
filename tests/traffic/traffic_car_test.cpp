// Traffic cars on a small road: the light they read, the hold at a lane's stop line, the
// waypoint loop, the crash report, and scene faults that must not crash or flood the log.
#include <gtest/gtest.h>

#include <cmath>

#include "traffic/road.h"

namespace farm {
namespace {

using game::TrafficCarController;
using test::CarSpec;
using test::Road;

// A straight loop along +z, far enough that the car drives the whole test toward it.
const std::vector<Vec3> kStraight{{0, 0, 200}, {0, 0, -200}};

// Length of the whole velocity vector, so vertical movement counts too and the result is never
// negative.
float speed(const TrafficCarController& c) { return glm::length(c.getComponent<Rigidbody>()->velocity()); }
float z(const TrafficCarController& c) { return c.transform().position().z; }

// Looks at all seven numbers of the pose, since a single NaN or infinity in the rotation or
// position is enough to spoil it.
bool finite(const Transform& t) {
  const Quat q = t.rotation();
  const Vec3 p = t.position();
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(p.x) &&
         std::isfinite(p.y) && std::isfinite(p.z);
}

TEST(TrafficCar, StopsAtTheLineOnlyWhileTheShownLightIsRed) {
  enum class Light { HiddenRed, ShownRed, ShownGreen };
  struct Case {
    const char* name;
    float startZ;  // the stop line is at z = 30
    Light light;
    bool holds;
  };
  const Case cases[] = {
      {"hidden and red: passes", 0, Light::HiddenRed, false},
      {"shown and red: holds before the line", 0, Light::ShownRed, true},
      {"shown and green: passes", 0, Light::ShownGreen, false},
      {"already past the line when it shows red: drives on", 34, Light::ShownRed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Road r;
    r.inner({0, 1, 30});
    auto& car = r.car("Car", {.position = {0, 0.6f, c.startZ}, .loop = kStraight});
    r.signal->setEnabled(c.light != Light::HiddenRed);
    // HiddenRed gets the red sprite as well, so it differs from ShownRed only in whether the image
    // is enabled. That proves the car looks at both the sprite and its visibility.
    r.signal->sprite = c.light == Light::ShownGreen ? r.green : r.red;
    r.frames(60 * 12);
    if (c.holds) {
      EXPECT_LT(z(car), 30 - 2.1f);  // the nose stays before the line
      // Shows that the car drove up to the line and did not simply stay at its start, z = 0.
      EXPECT_GT(z(car), 5);
      EXPECT_LT(speed(car), 0.3f);
      EXPECT_TRUE(car.stopCar);
      EXPECT_FALSE(car.apply_gas);
      for (const Ref<Transform>& w : car.wheels) {
        const WheelCollider& wc = *w->gameObject().getComponent<WheelCollider>();
        EXPECT_EQ(wc.motorTorque, 0);
        // The hold brakes each wheel with 1200 * 1.5 = 1800 while the motor torque is exactly
        // zero.
        EXPECT_FLOAT_EQ(wc.brakeTorque, 1200 * 1.5f);
      }
    } else {
      EXPECT_GT(z(car), 40);
      EXPECT_FALSE(car.stopCar);
    }
    EXPECT_TRUE(r.m.log.eventsOf("fault").empty());
  }
}

TEST(TrafficCar, HoldsUntilTheLightLeavesRedThenDrivesAgainBelowTheLimit) {
  Road r;
  // The line is farther off than in the test above, which gives the car room to reach its speed
  // limit before it has to brake.
  r.inner({0, 1, 80});
  auto& car = r.car("Car", {.loop = kStraight});
  r.signal->setEnabled(true);
  r.frames(60 * 6);  // at full speed toward the line
  EXPECT_GT(speed(car), car.speedLimit - 1.5f);
  EXPECT_LE(speed(car), car.speedLimit + 1.5f);  // drag holds it near the limit
  r.frames(60 * 8);
  ASSERT_TRUE(car.stopCar);
  const float held = z(car);

  // Nothing in front while holding keeps it holding.
  r.m.world.findByPath("Inner")->getComponent<BoxCollider>()->setEnabled(false);
  r.frames(60);
  EXPECT_TRUE(car.stopCar);
  EXPECT_NEAR(z(car), held, 0.2f);
  // The box has to be back before the light changes. The hold is cleared by a hit on it, and as
  // just checked, a car with nothing in front keeps holding.
  r.m.world.findByPath("Inner")->getComponent<BoxCollider>()->setEnabled(true);

  r.signal->sprite = r.yellow;
  r.frames(1);  // the next hit clears the hold; torques stay as they were
  // The flags change one frame ahead of the torques: after the first frame the hold is off but the
  // brake still presses, and after the second the brake is 0 and the motor gives 700 * 0.6 = 420.
  EXPECT_FALSE(car.stopCar);
  EXPECT_TRUE(car.apply_gas);
  EXPECT_GT(car.wheels[0]->gameObject().getComponent<WheelCollider>()->brakeTorque, 0);
  r.frames(1);  // driving again
  EXPECT_EQ(car.wheels[0]->gameObject().getComponent<WheelCollider>()->brakeTorque, 0);
  EXPECT_FLOAT_EQ(car.wheels[0]->gameObject().getComponent<WheelCollider>()->motorTorque, 700 * 0.6f);
  r.frames(60 * 6);
  EXPECT_GT(z(car), 40);
}

TEST(TrafficCar, DrivesItsLoopAndCirclesASingleWaypoint) {
  {
    SCOPED_TRACE("a square loop: every corner in turn, then round again");
    Road r;
    auto& car = r.car("Car", {.loop = {{0, 0, 40}, {40, 0, 40}, {40, 0, 0}, {0, 0, 0}}});
    std::vector<int> seen{car.waypoint};
    // Gives the car at most 3600 frames, a minute, and ends early at six entries. Only changes of
    // index are recorded, so six entries cover the four corners plus the wrap from 3 back to 0 and
    // on to 1.
    for (int i = 0; i < 60 * 60 && seen.size() < 6; ++i) {
      r.frames(1);
      if (car.waypoint != seen.back()) seen.push_back(car.waypoint);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    // Adds the x and z distances from the square's centre at (20, 20). A corner such as (0, 40)
    // gives 20 + 20 = 40, so 45 leaves 5 units for running wide.
    EXPECT_LT(std::abs(car.transform().position().x - 20) + std::abs(z(car) - 20), 45);  // never far off
  }
  {
    SCOPED_TRACE("one waypoint: the index wraps to 0 and the car keeps circling it");
    Road r;
    auto& car = r.car("Car", {.position = {0, 0.6f, -20}, .loop = {{0, 0, 0}}});
    float nearest = 1e9f, farthest = 0;
    Vec3 lastFwd = car.transform().forward();
    float turned = 0;
    for (int i = 0; i < 60 * 40; ++i) {
      r.frames(1);
      const Vec3 p = car.transform().position();
      const float d = std::hypot(p.x, p.z);
      // The first ten seconds are left out, as the car is still coming in from 20 units away and
      // has not settled into its circle.
      if (i > 60 * 10) nearest = std::min(nearest, d), farthest = std::max(farthest, d);
      const Vec3 f = car.transform().forward();
      // Sums the angle between the level headings of successive frames. The clamp is needed
      // because rounding can push the dot product of two unit vectors just past 1, where acos
      // returns NaN and would ruin the whole sum.
      turned += std::acos(
          std::clamp(glm::dot(glm::normalize(Vec3(f.x, 0, f.z)), glm::normalize(Vec3(lastFwd.x, 0, lastFwd.z))), -1.0f, 1.0f));
      lastFwd = f;
      EXPECT_EQ(car.waypoint, 0);
    }
    EXPECT_LT(farthest, 30);
    EXPECT_GT(glm::degrees(turned), 360 * 2);  // went round, not parked on the point
    EXPECT_TRUE(finite(car.transform()));
  }
}

TEST(TrafficCar, AWaypointAtTheCarOrStraightAboveItLeavesTheHeadingAlone) {
  // Both offsets leave no horizontal direction to the waypoint: the first is zero altogether, the
  // second points straight up. Normalising such a direction would give NaN, which the check in
  // each frame would catch.
  for (Vec3 offset : {Vec3(0, 0, 0), Vec3(0, 15, 0)}) {
    SCOPED_TRACE(offset.y);
    Road r;
    auto& car = r.car("Car", {.position = {5, 0.6f, 5}, .yaw = 30, .loop = {}});
    car.getComponent<Rigidbody>()->setKinematic(true);  // stands exactly where it is
    GameObject& wp = r.m.world.createObject("Above");
    wp.transform().setPosition(car.transform().position() + offset);
    // The loop was left empty because the waypoint depends on where the car stands. It is added
    // before the first frame, so the empty-target fault is not raised.
    car.target.push_back(Ref<Transform>(wp.transform()));
    car.AreaforChangePAth = 0;  // never reached
    for (int i = 0; i < 120; ++i) {
      r.frames(1);
      ASSERT_TRUE(finite(car.transform())) << "frame " << i;
    }
    EXPECT_NEAR(car.transform().eulerAngles().y, 30, 1.0f);
    EXPECT_TRUE(r.m.log.eventsOf("fault").empty());
  }
}

TEST(TrafficCar, SceneFaultsStopTheFrameStepAndAreLoggedOnce) {
  struct Case {
    const char* name;
    CarSpec spec;
    int waypoint;
    const char* field;
  };
  // Every case breaks one thing, and the expected text names the first missing element: three
  // wheels lack wheels[3], two trailer tyres lack TrailerTyre[2]. kStraight has two waypoints, so
  // index 5 is out of range.
  const Case cases[] = {
      {"no signal image", {.loop = kStraight, .withSignal = false}, 0, "signal"},
      {"three wheels", {.loop = kStraight, .wheels = 3}, 0, "wheels[3]"},
      {"three tyres", {.loop = kStraight, .tyres = 3}, 0, "tyre[3]"},
      {"a truck with two trailer tyres", {.loop = kStraight, .truck = true, .trailerTyres = 2}, 0, "TrailerTyre[2]"},
      {"an empty loop", {.loop = {}}, 0, "target (empty)"},
      {"a waypoint outside the loop", {.loop = kStraight}, 5, "target[5] (waypoint out of range)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Road r;
    auto& car = r.car("Car", c.spec);
    car.waypoint = c.waypoint;
    // Many frames on purpose: a fault logged on each step would leave far more than one entry.
    r.frames(120);
    const auto faults = r.m.log.eventsOf("fault");
    // Must be an ASSERT, as faults[0] below would read past the end of an empty list.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], std::string("fault TrafficCarController Car ") + c.field);
    EXPECT_TRUE(finite(car.transform()));
  }
}

TEST(TrafficCar, ReportsOneCrashPerCarThatDrivesIntoTheChassis) {
  struct Case {
    const char* name;
    std::vector<float> carsX;  // traffic cars side by side, driving at a box across the road
    const char* box;           // name of that box
    int results;
  };
  const Case cases[] = {
      {"one car pushing against the chassis: one report", {0}, "Chassis", 1},
      {"two cars: two reports", {-1.5f, 1.5f}, "Chassis", 2},
      {"another body (a traffic car, a wall): nothing", {0}, "Other Car", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Road r;
    // The tag is "Truck" in every case and only the name changes, so the last case shows that the
    // name decides whether a crash is reported. The box is 6 wide, enough to stand in the way of
    // both cars at x = -1.5 and 1.5.
    r.player(c.box, "Truck", {0, 1.0f, 20}, {6, 1, 2});
    for (size_t i = 0; i < c.carsX.size(); ++i)
      r.car("Car " + std::to_string(i), {.position = {c.carsX[i], 0.6f, 0}, .loop = kStraight});
    r.frames(60 * 8);  // seconds of contact: one report each, not one a step
    // Reports are limited per car, not per scene: two cars pushing at the same chassis give two.
    EXPECT_EQ(r.results(3), c.results);
  }
}

}  // namespace
}  // namespace farm
