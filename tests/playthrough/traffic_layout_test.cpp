// The road levels' traffic against a player who does what a careful person does: a rig that
// stands still in its lane at any gate of the route for two minutes, and one that crosses
// on green at walking pace, is never touched by traffic, and traffic never touches traffic.
// Headless, on the shipped scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "drivers/animal_driver.h"
#include "drivers/hand.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "level/game_controller.h"
#include "missions/way_point_change.h"
#include "playthrough/play_world.h"
#include "traffic/signals.h"
#include "traffic/traffic_car.h"
#include "vehicle/hitch.h"

namespace farm {
namespace {

using test::PlayWorld;

constexpr int kGates = 7;  // every road level drives level 0's route
constexpr float kLaneOffset = 2;  // the lane's middle, right of the road's centre line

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
    if (seen_.insert(what).second)
      log->push_back(what + " at " + std::to_string(world().time().timeSinceLevelLoad()) + " s");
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
    for (auto* r : p.at("Vehicles").getComponentsInChildren<game::WayPointChange>())
      return *r;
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
// into.
TEST(TrafficLayout, GatesAndTheStartLieInThePlayersLane) {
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
  }
}

}  // namespace
}  // namespace farm
