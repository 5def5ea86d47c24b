// Traffic and the crossing on levels 0, 3 and 7, played headless through the real controls: the
// scripted driver waits at red and crosses on green and still completes the level (level 0's
// win with every vehicle is watched at the crossing by the every-control play-through);
// running the red, or standing in a traffic car's way, ends it with result 3.
#include <gtest/gtest.h>

#include "drivers/animal_driver.h"
#include "drivers/trailer_driver.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"
#include "traffic/signals.h"
#include "traffic/traffic_car.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using drivers::TrailerDriver;
using test::PlayWorld;

// Watches the player's vehicle at the crossing, frame by frame.
struct CrossingObserver {
  bool heldForRed = false;  // slow or still before the line while it was not green
  int enteredOn = -1;       // the light's phase when the vehicle's middle reached the check: 0 red, 1 yellow, 2 green
  void observe(World& w) {
    GameObject* v = w.findWithTag("Player");
    GameObject* check = w.findByPath("Traffic/Crossing/PassCheck");
    GameObject* light = w.findByPath("Traffic/Crossing/Light");
    if (!v || !check || !light || !v->getComponent<Rigidbody>()) return;
    const auto& l = *light->getComponent<game::SignalController>();
    const int phase = l.isRedNow() ? 0 : l.isYellowNow() ? 1 : 2;
    const Vec3 at = check->transform().inverseTransformPoint(v->transform().position());
    const float speed = glm::length(v->getComponent<Rigidbody>()->velocity());
    if (std::abs(at.x) < 5 && at.z > -14 && at.z < -2 && speed < 2.5f && phase != 2) heldForRed = true;
    if (enteredOn < 0 && std::abs(at.x) < 5 && at.z > -2.5f && at.z < 2) enteredOn = phase;
  }
};

// The trailer missions' scripted driver, watched.
struct Watched final : drivers::LevelDriver, CrossingObserver {
  TrailerDriver inner;
  void step(World& w) override {
    inner.step(w);
    observe(w);
  }
  std::string failure() const override { return inner.failure(); }
};

// Any level's own driver, watched.
struct WatchedLevel final : drivers::LevelDriver, CrossingObserver {
  std::unique_ptr<drivers::LevelDriver> inner;
  void step(World& w) override {
    inner->step(w);
    observe(w);
  }
  std::string failure() const override { return inner->failure(); }
};

}  // namespace

// Level 0's win with every vehicle waited at red and crossed on green, and no traffic car
// ran into the rig.
test::WinCheck test::trailerLevelWon() {
  auto watch = std::make_shared<CrossingObserver>();
  return {[watch](PlayWorld& p) { watch->observe(p.world); },
          [watch](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver&) {
            EXPECT_TRUE(watch->heldForRed);
            EXPECT_EQ(watch->enteredOn, 2);
            EXPECT_FALSE(p.at("Traffic/Crossing/PassCheck").getComponent<game::PassCheck>()->reported());
            for (auto* c : p.world.findByPath("Traffic")->getComponentsInChildren<game::TrafficCarController>())
              EXPECT_FALSE(c->caught()) << c->gameObject().name();
          }};
}

namespace {

TEST(TrafficLevelPlay, TheAnimalAndSilageRigsWaitAtRedAndCrossOnGreen) {
  for (int level : {3, 7}) {
    SCOPED_TRACE("level " + std::to_string(level));
    PlayWorld p;
    WatchedLevel driver;
    driver.inner = drivers::driverFor(level);
    // Taking no green it did not see begin, so it meets the red.
    auto* rig =
        level == 3 ? &dynamic_cast<drivers::AnimalDriver&>(*driver.inner).route() : &dynamic_cast<TrailerDriver&>(*driver.inner);
    rig->crossing.knowsCycle = false;
    const LevelOutcome r = drivers::playLevel(p.world, level, &driver);
    ASSERT_TRUE(r.completed()) << drivers::describe(r);
    EXPECT_TRUE(driver.heldForRed);
    EXPECT_EQ(driver.enteredOn, 2);
    EXPECT_FALSE(p.at("Traffic/Crossing/PassCheck").getComponent<game::PassCheck>()->reported());
    EXPECT_TRUE(p.faults().empty()) << p.faults().front();
  }
}

TEST(TrafficLevelPlay, CrossingOnRedShowsTheCrashedDialog) {
  PlayWorld p(0);
  Watched driver;
  driver.inner.crossing.goOnRed = true;
  const LevelOutcome r = drivers::playLevel(p.world, 0, &driver, 60 * 300);
  EXPECT_EQ(r.result, game::kCrashed) << drivers::describe(r);
  EXPECT_NE(driver.enteredOn, 2);
  EXPECT_TRUE(p.at("Traffic/Crossing/PassCheck").getComponent<game::PassCheck>()->reported());
  EXPECT_TRUE(p.at("Canvas/ResultDialog").activeInHierarchy());
  EXPECT_EQ(game::GameController::lastCause(),
            driver.enteredOn == 0 ? "You drove through a red light" : "You drove through on yellow: wait for green");
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
}

TEST(TrafficLevelPlay, ATrafficCarDrivingIntoThePlayerEndsItWithResult3) {
  // The truck (nothing to hitch) out of the gate and up the oncoming lane, obeying the light,
  // and waits there past the crossing for what comes down it.
  PlayWorld p(4);
  TrailerDriver driver;
  const std::vector<Vec3> way{{-82.5f, 0, -88}, {-82.5f, 0, -44}};
  size_t next = 0;
  driver.goal = [&](World& w) -> std::optional<Vec3> {
    const Vec3 at = w.findWithTag("Player")->transform().position();
    const bool near = std::hypot(at.x - way[next].x, at.z - way[next].z) < 5;
    if (near && next + 1 < way.size()) ++next;
    else if (near) driver.cruise = 0;
    return way[next];
  };
  const LevelOutcome r = drivers::playLevel(p.world, 0, &driver, 60 * 200);
  EXPECT_EQ(r.result, game::kCrashed) << drivers::describe(r);
  int caught = 0;
  for (auto* c : p.world.findByPath("Traffic")->getComponentsInChildren<game::TrafficCarController>()) caught += c->caught();
  EXPECT_GE(caught, 1);
  EXPECT_EQ(game::GameController::lastCause(), "A traffic car ran into you");
  EXPECT_FALSE(p.at("Traffic/Crossing/PassCheck").getComponent<game::PassCheck>()->reported());
}

// What the rules rely on in the scene: every vehicle the player can drive has a "Chassis"
// collider (traffic sees its hits) and a "Truck" collider (the crossing sees it); traffic
// carries neither, and no tag another rule reads; the player starts outside the check.
TEST(TrafficLevelScene, VehiclesAndTrafficCarryTheCollidersTheRulesRead) {
  for (int buildIndex : {3, 6, 10}) {  // levels 0, 3 and 7
    SCOPED_TRACE("build index " + std::to_string(buildIndex));
    PlayWorld p(0);
    ASSERT_TRUE(p.world.loadSceneNow(buildIndex));
    auto colliders = [](GameObject& o) { return o.getComponentsInChildren<Collider>(true); };
    for (Transform* v : p.at("Vehicles").transform().children()) {
      SCOPED_TRACE(v->gameObject().name());
      bool chassis = false, truck = false;
      for (Collider* c : colliders(v->gameObject())) {
        chassis = chassis || (c->gameObject().name() == "Chassis" && !c->isTrigger());
        truck = truck || c->gameObject().compareTag("Truck");
      }
      EXPECT_TRUE(chassis);
      EXPECT_TRUE(truck);
    }
    const std::vector<std::string> read = {"Untagged", "Truck", "Player", "Box", "Trailer", "InnerCollider", "Extra", "Near"};
    for (auto* car : p.at("Traffic").getComponentsInChildren<game::TrafficCarController>(true)) {
      SCOPED_TRACE(car->gameObject().name());
      for (Collider* c : colliders(car->gameObject())) {
        EXPECT_NE(c->gameObject().name(), "Chassis");
        for (const std::string& tag : read) EXPECT_FALSE(c->gameObject().compareTag(tag)) << c->gameObject().path() << " " << tag;
      }
      EXPECT_FALSE(car->target.empty());
    }
    const Transform& check = p.at("Traffic/Crossing/PassCheck").transform();
    const Vec3 half = 0.5f * p.at("Traffic/Crossing/PassCheck").getComponent<BoxCollider>()->size();
    const Vec3 start = check.inverseTransformPoint(p.at("Vehicles").transform().child(0).position());
    EXPECT_TRUE(std::abs(start.x) > half.x || std::abs(start.z) > half.z + 10);
  }
}

}  // namespace
}  // namespace farm
