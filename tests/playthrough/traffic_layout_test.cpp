// The road levels' traffic against a player who does what a careful person does: a rig that
// stands still in its lane at any gate of the route for two minutes, and one that crosses
// on green at walking pace, is never touched by traffic, and traffic never touches traffic.
// Headless, on the shipped scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "drivers/animal_driver.h"
#include "drivers/hand.h"
#include "drivers/trailer_driver.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "missions/way_point_change.h"
#include "playthrough/play_world.h"
#include "traffic/signals.h"
#include "traffic/traffic_car.h"
#include "vehicle/hitch.h"

namespace farm {
namespace {

using test::PlayWorld;

constexpr int kGates = 7;         // every road level drives level 0's route
constexpr float kLaneOffset = 2;  // the lane's middle, right of the road's centre line
constexpr double kStandSeconds = 120;

int buildIndexOf(int level) { return level + 3; }

// Writes each new touch of a traffic car with another body (a car, the player's rig):
// scenery and the ground are no other body.
class Touches final : public Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  void onContactEnter(const Collision& c) override { note(c); }
  void onContactStay(const Collision& c) override { note(c); }

 private:
  void note(const Collision& c) {
    if (!c.rigidbody || !c.gameObject) return;
    const std::string what = gameObject().name() + " touched " + c.gameObject->path();
    if (seen_.insert(what).second) log->push_back(what + " at " + std::to_string(world().time().timeSinceLevelLoad()) + " s");
  }
  std::set<std::string> seen_;
};

struct RoadLevel {
  PlayWorld p;
  std::vector<std::string> touches;

  explicit RoadLevel(int level) : p(0) {
    if (!p.world.loadSceneNow(buildIndexOf(level))) throw std::runtime_error("level " + std::to_string(level) + " did not load");
    test::runFrames(p.world, 1);  // the vehicle choice is made in the first frame
    for (auto* car : p.at("Traffic").getComponentsInChildren<game::TrafficCarController>()) {
      auto& t = car->gameObject().addComponent<Touches>();
      t.log = &touches;
    }
  }

  // The route's owner: the chosen vehicle.
  game::WayPointChange& route() const {
    for (auto* r : p.at("Vehicles").getComponentsInChildren<game::WayPointChange>()) return *r;
    throw std::runtime_error("no active vehicle with a route");
  }
  GameObject& vehicle() const { return route().gameObject(); }
  int result() const { return p.at("Main Camera").getComponent<game::GameController>()->handledResult(); }

  // The vehicle's body and its trailer's, hitched as the hitch zone does it if the level
  // leaves that to the player.
  std::vector<Rigidbody*> rig() {
    GameObject& v = vehicle();
    if (!v.getComponent<CharacterJoint>())
      if (auto* hitch = v.getComponent<game::AddJoint>()) {
        for (auto* zone : hitch->trailer->gameObject().getComponentsInChildren<BoxCollider>())
          if (zone->gameObject().compareTag("Trailer")) {
            hitch->onTriggerEnter(*zone);
            break;
          }
      }
    std::vector<Rigidbody*> bodies{v.getComponent<Rigidbody>()};
    if (auto* joint = v.getComponent<CharacterJoint>())
      if (joint->connectedBody) bodies.push_back(joint->connectedBody.get());
    return bodies;
  }

  // Moves the rig as one, so that the vehicle stands at `at` facing `heading` (ground plane).
  // A kinematic body moved in one step drags its trailer along at the speed of the jump, so
  // the rig is set down again after a frame.
  void place(const std::vector<Rigidbody*>& bodies, Vec3 at, Vec3 heading) {
    const Transform& v = vehicle().transform();
    const Vec3 from = v.position();
    const Vec3 f = v.forward();
    const float turn = std::atan2(heading.x, heading.z) - std::atan2(f.x, f.z);
    const Quat q = glm::angleAxis(turn, Vec3(0, 1, 0));
    std::vector<std::pair<Vec3, Quat>> poses;
    for (Rigidbody* b : bodies) {
      const Transform& t = b->transform();
      const Vec3 rel = q * (t.position() - from);
      poses.push_back({{at.x + rel.x, t.position().y, at.z + rel.z}, glm::normalize(q * t.rotation())});
    }
    std::vector<Rigidbody*> held;
    for (Rigidbody* b : bodies)
      if (b->isKinematic()) held.push_back(b), b->setKinematic(false);
    for (int pass = 0; pass < 2; ++pass) {
      if (pass) test::runFrames(p.world, 1);
      for (size_t i = 0; i < bodies.size(); ++i) {
        bodies[i]->transform().setPositionAndRotation(poses[i].first, poses[i].second);
        bodies[i]->setVelocity(Vec3(0.0f));
        bodies[i]->setAngularVelocity(Vec3(0.0f));
      }
    }
    for (Rigidbody* b : held) b->setKinematic(true);
  }
};

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// ---------------------------------------------------------------- the layout

// Each gate lies in the player's lane: 2 m right of the road's centre line at the world's
// mark of that waypoint, facing along the road; the start in the lane the first gate leads
// into. Traffic obeys the crossing's one light.
TEST(TrafficLayout, GatesAndTheStartLieInThePlayersLaneAndTrafficReadsTheOneLight) {
  for (int level : {0, 3, 7}) {
    SCOPED_TRACE("level " + std::to_string(level));
    RoadLevel r(level);
    const auto& gates = r.route().wayPoints;
    ASSERT_EQ(gates.size(), static_cast<size_t>(kGates)) << "the stand-still table has a run per gate";
    for (int i = 0; i < kGates; ++i) {
      SCOPED_TRACE("gate " + std::to_string(i));
      const Transform& mark = r.p.at("Farm Valley/Marks/Waypoint " + std::to_string(i + 1)).transform();
      const Transform& gate = gates[static_cast<size_t>(i)]->transform();
      const Vec3 lane = mark.position() + mark.right() * kLaneOffset;
      EXPECT_LT(glm::length(flat(gate.position() - lane)), 0.05f) << "at " << gate.position().x << ", " << gate.position().z;
      EXPECT_GT(std::abs(glm::dot(gate.forward(), mark.forward())), 0.999f);
    }
    // The start faces the yard gate: its lane is the one the first gate lies in.
    const Vec3 start = r.vehicle().transform().position();
    const Vec3 first = gates[0]->transform().position();
    EXPECT_NEAR(start.x, first.x, 0.05f);
    // One light a crossing, and every car reads it: what stops the oncoming car is what the
    // player sees.
    const auto lights = r.p.at("Traffic").getComponentsInChildren<game::SignalController>();
    ASSERT_EQ(lights.size(), 1u);
    for (auto* car : r.p.at("Traffic").getComponentsInChildren<game::TrafficCarController>())
      EXPECT_EQ(car->signal.get(), lights.front()->signal.get()) << car->gameObject().name();
  }
}

// ---------------------------------------------------------------- standing still

struct Stand {
  int level;
  int gate;
};

class TrafficStandStill : public testing::TestWithParam<Stand> {};

// The rig stands still for two minutes, its vehicle at the gate, facing the way it came
// from the gate before (the start before the first): no traffic touches it or another car.
TEST_P(TrafficStandStill, NoTrafficTouchesARigWaitingInItsLaneAtTheGate) {
  const Stand s = GetParam();
  RoadLevel r(s.level);
  const auto& gates = r.route().wayPoints;
  ASSERT_LT(static_cast<size_t>(s.gate), gates.size());
  const Vec3 at = gates[static_cast<size_t>(s.gate)]->transform().position();
  const Vec3 before =
      s.gate == 0 ? r.vehicle().transform().position() : gates[static_cast<size_t>(s.gate - 1)]->transform().position();
  // Level 7 holds its rig under the filler until the load is full: it stands where the
  // player would take it over.
  if (s.level == 7)
    for (int f = 0; f < 60 * 60 && r.vehicle().getComponent<Rigidbody>()->isKinematic(); ++f) test::runFrames(r.p.world, 1);
  const auto bodies = r.rig();
  r.place(bodies, at, glm::normalize(flat(at - before)));
  const Vec3 placed = r.vehicle().transform().position();

  drivers::Hand hand;  // on the handbrake, once the panel shows
  for (int f = 0; f < static_cast<int>(kStandSeconds * 60); ++f) {
    if (!hand.handbrake(r.p.world, true)) hand = drivers::Hand();
    r.p.world.runFrame(test::kFrame);
  }
  EXPECT_TRUE(r.touches.empty()) << r.touches.front();
  for (auto* car : r.p.at("Traffic").getComponentsInChildren<game::TrafficCarController>())
    EXPECT_FALSE(car->caught()) << car->gameObject().name();
  EXPECT_LT(glm::length(flat(r.vehicle().transform().position() - placed)), 0.5f) << "the rig was pushed";
  EXPECT_NE(r.result(), game::kCrashed) << game::GameController::lastCause();
}

std::vector<Stand> standings() {
  std::vector<Stand> all;
  for (int level : {0, 3, 7})
    for (int gate = 0; gate < kGates; ++gate) all.push_back({level, gate});
  return all;
}

INSTANTIATE_TEST_SUITE_P(RoadLevels, TrafficStandStill, testing::ValuesIn(standings()),
                         [](const testing::TestParamInfo<Stand>& i) {
                           return "Level" + std::to_string(i.param.level) + "Gate" + std::to_string(i.param.gate);
                         });

// ---------------------------------------------------------------- crossing at walking pace

// The level's own way to the route (the animal walk of level 3), then the trailer driver at
// walking pace, which waits at red and goes at the start of green.
struct Walker final : drivers::LevelDriver {
  std::unique_ptr<drivers::AnimalDriver> before;
  drivers::TrailerDriver walk;
  Walker() {
    walk.cruise = 1.4f;
    walk.corner = 1.4f;
  }
  void step(World& w) override {
    if (before && before->phase() != drivers::AnimalDriver::Phase::Driving) return before->step(w);
    walk.step(w);
  }
  std::string failure() const override { return before && !before->failure().empty() ? before->failure() : walk.failure(); }
};

class TrafficWalkingPace : public testing::TestWithParam<int> {};

TEST_P(TrafficWalkingPace, ARigCrossingOnGreenAtWalkingPaceIsNeverTouched) {
  const int level = GetParam();
  RoadLevel r(level);
  Walker driver;
  if (level == 3) driver.before = std::make_unique<drivers::AnimalDriver>();

  struct Crossing {
    const Transform* check;
    Vec3 half;
    const game::SignalController* light;
    int enteredOn = -1;  // 0 red, 1 yellow, 2 green
    bool behind = false;
  };
  std::vector<Crossing> crossings;
  for (auto* c : r.p.at("Traffic").getComponentsInChildren<game::PassCheck>()) {
    const Transform* parent = c->transform().parent();
    ASSERT_NE(parent, nullptr);
    crossings.push_back({&c->transform(), 0.5f * c->getComponent<BoxCollider>()->size(),
                         parent->gameObject().getComponentInChildren<game::SignalController>()});
    ASSERT_NE(crossings.back().light, nullptr);
  }
  ASSERT_FALSE(crossings.empty());

  auto allBehind = [&] {
    for (const Crossing& c : crossings)
      if (!c.behind) return false;
    return true;
  };
  const float limit = 200;
  float walked = 0;
  Vec3 last = r.vehicle().transform().position();
  for (int f = 0; f < static_cast<int>(limit * 60) && !allBehind() && !game::GameController::IsGameOver; ++f) {
    driver.step(r.p.world);
    r.p.world.runFrame(test::kFrame);
    const Transform& v = r.vehicle().transform();
    const float speed = glm::length(flat(v.position() - last)) * 60;
    last = v.position();
    for (Crossing& c : crossings) {
      const Vec3 local = c.check->inverseTransformPoint(v.position());
      if (std::abs(local.z) < c.half.z + 20) walked = std::max(walked, speed);
      const bool inside = std::abs(local.x) < c.half.x + 1 && std::abs(local.z) < c.half.z;
      if (inside && c.enteredOn < 0) c.enteredOn = c.light->isRedNow() ? 0 : c.light->isYellowNow() ? 1 : 2;
      if (c.enteredOn >= 0 && std::abs(local.z) > c.half.z + 15) c.behind = true;
    }
  }
  ASSERT_TRUE(driver.failure().empty()) << driver.failure();
  EXPECT_TRUE(allBehind()) << "still before a crossing after " << limit << " s";
  for (const Crossing& c : crossings) EXPECT_EQ(c.enteredOn, 2) << c.check->gameObject().path();
  EXPECT_LT(walked, 2.5f) << "faster than a walk";
  EXPECT_TRUE(r.touches.empty()) << r.touches.front();
  EXPECT_NE(r.result(), game::kCrashed) << game::GameController::lastCause();
}

INSTANTIATE_TEST_SUITE_P(RoadLevels, TrafficWalkingPace, testing::Values(0, 3, 7),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

}  // namespace
}  // namespace farm
