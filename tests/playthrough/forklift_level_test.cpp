// Level 5 headless: whatever vehicle the shop chose, the three bales end on the trolley at
// their places (what the win leaves, checked by the every-control play-through). The scene
// holds what the mission's rules need; the follow camera sees the forks and the pallets, and
// the fork spread buttons work the tines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "drivers/forklift_driver.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "missions/forklift.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using test::PlayWorld;

constexpr int kLevel = 5;

}  // namespace

test::WinCheck test::forkliftLevelWon() {
  return {nullptr, [](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver&) {
            GameObject* machine = p.world.findWithTag("Player");
            ASSERT_NE(machine, nullptr);
            EXPECT_EQ(machine->name(), "Forklift");
            const auto loaded = p.world.findAllWithTag("loaded");
            ASSERT_EQ(loaded.size(), 3u);
            for (GameObject* b : loaded) {
              const Vec3 at = b->transform().position(), want = b->getComponent<game::Loaded>()->pos;
              EXPECT_LT(std::abs(at.x - want.x) + std::abs(at.y - want.y) + std::abs(at.z - want.z), 1e-3f) << b->path();
            }
          }};
}

namespace {

// What the rules take for granted of the scene: a carried bale must never lose the forks'
// collider (the root is not "lift"), each bale is placed by its own `Loaded` at a place of
// its own, and the lift buttons hold and let go like the pedals.
TEST(ForkliftLevel, TheSceneHoldsWhatTheRulesNeed) {
  PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(kLevel + 3));
  p.world.runFrame(1.0 / 60);
  GameObject& forklift = p.at("Vehicles/Forklift");
  EXPECT_NE(forklift.tag(), "lift");
  auto* lift = forklift.getComponent<game::Lift>();
  ASSERT_NE(lift, nullptr);
  EXPECT_EQ(lift->forks->tag(), "lift");
  EXPECT_NE(p.world.find("right_fork"), nullptr);
  EXPECT_NE(p.world.find("left_frok"), nullptr);
  EXPECT_NE(p.world.find("body_trolley"), nullptr);
  GameObject* surface = p.world.find("surface");
  ASSERT_NE(surface, nullptr);
  EXPECT_FALSE(surface->getComponent<BoxCollider>()->isTrigger());

  const auto bales = p.world.findAllWithTag("silage");
  ASSERT_EQ(bales.size(), 3u);
  std::set<std::tuple<float, float, float>> places;
  for (GameObject* b : bales) {
    EXPECT_EQ(b->transform().parent(), nullptr) << b->path();
    auto* mesh = b->getComponent<MeshCollider>();
    ASSERT_NE(mesh, nullptr) << b->path();
    EXPECT_TRUE(mesh->convex());
    EXPECT_NE(b->getComponent<Rigidbody>(), nullptr) << b->path();
    auto* l = b->getComponent<game::Loaded>();
    ASSERT_NE(l, nullptr) << b->path();
    places.insert({l->pos.x, l->pos.y, l->pos.z});
    // The forks at their lowest after a lift pass under the bale on its pallet.
    const float forksTop = forklift.transform().position().y + lift->forks->transform().parent()->localPosition().y +
                           game::Lift::kBottom + lift->forks->getComponent<BoxCollider>()->size().y / 2;
    EXPECT_LT(forksTop + 0.1f, b->transform().position().y - 0.45f) << b->path();
  }
  EXPECT_EQ(places.size(), 3u) << "a place each";

  for (auto [button, down] :
       {std::pair{"Canvas/Controls/Forklift/LiftUp", "moveUp"}, std::pair{"Canvas/Controls/Forklift/LiftDown", "moveDwon"}}) {
    SCOPED_TRACE(button);
    auto* t = p.at(button).getComponent<ui::EventTrigger>();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->triggers.size(), 2u);
    EXPECT_EQ(t->triggers[0].kind, ui::EventTrigger::Kind::PointerDown);
    EXPECT_EQ(t->triggers[0].callbacks.at(0).method, down);
    EXPECT_EQ(t->triggers[1].kind, ui::EventTrigger::Kind::PointerUp);
    EXPECT_EQ(t->triggers[1].callbacks.at(0).method, "stop");
  }
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

// Whether the segment a-b crosses the unit box a mesh is drawn in (the forklift is built of
// boxes; the wheels and lamps count by their bounding boxes, which only errs towards hiding).
bool crosses(const Transform& box, Vec3 a, Vec3 b) {
  const Vec3 p = box.inverseTransformPoint(a), d = box.inverseTransformPoint(b) - p;
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-9f) {
      if (std::abs(p[i]) > 0.5f) return false;
      continue;
    }
    float u = (-0.5f - p[i]) / d[i], v = (0.5f - p[i]) / d[i];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

// From behind the machine the mast, its backrest and the roof hid the forks and what they
// slide under: whatever follow camera the vehicle choice brings, once it has settled behind
// the forklift, no part of the machine stands between it and the tips of the tines or the
// pallets ahead.
TEST(ForkliftLevel, TheFollowCameraSeesTheForksAndThePallets) {
  for (int car = 0; car < 6; ++car) {
    SCOPED_TRACE("myCar " + std::to_string(car));
    PlayWorld p(car);
    ASSERT_TRUE(p.world.loadSceneNow(kLevel + 3));
    for (int i = 0; i < 300; ++i) p.world.runFrame(1.0 / 60);
    const Vec3 eye = p.at("Main Camera").transform().position();
    GameObject& forklift = p.at("Vehicles/Forklift");
    std::vector<Vec3> sights;
    for (const char* fork : {"right_fork", "left_frok"}) {
      const Transform& tine = p.at(forklift.path() + "/Mast/Carriage/Spread/" + fork + "/Tine").transform();
      sights.push_back(tine.transformPoint({0, 0.5f, 0.45f}) + Vec3(0, 0.03f, 0));
    }
    for (int i = 0; i < 3; ++i)
      sights.push_back(p.at("Yard/Pallet " + std::to_string(i)).transform().position() + Vec3(0, 0.3f, 0));
    std::vector<MeshRenderer*> parts;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
      if (o.name() == "Tine") return;
      if (auto* m = o.getComponent<MeshRenderer>()) parts.push_back(m);
      for (Transform* c : o.transform().children()) collect(c->gameObject());
    };
    collect(forklift);
    ASSERT_GT(parts.size(), 20u);
    for (const Vec3& at : sights)
      for (MeshRenderer* m : parts)
        EXPECT_FALSE(crosses(m->transform(), eye, at))
            << m->gameObject().path() << " hides the point " << at.x << ", " << at.y << ", " << at.z;
  }
}

// The fork spread's buttons (and their keys): held, close or open the tines across the
// carriage; let go, the spread stays where it is.
TEST(ForkliftLevel, TheForkSpreadButtonsCloseAndOpenTheTinesWhileHeld) {
  PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(kLevel + 3));
  ASSERT_TRUE(p.runUntilStarted(60));
  Transform& right = p.world.find("right_fork")->transform();
  Transform& left = p.world.find("left_frok")->transform();
  const float open = right.localPosition().x;
  const auto hold = [&](const char* button, int frames) {
    ASSERT_TRUE(ui::press(p.world, button));
    test::runFrames(p.world, frames);
    ASSERT_TRUE(ui::release(p.world, button));
    test::runFrames(p.world, 2);
  };
  hold("Canvas/Controls/Forklift/ForksClose", 1);
  const float partly = right.localPosition().x;
  EXPECT_LT(partly, open);
  test::runFrames(p.world, 10);
  EXPECT_EQ(right.localPosition().x, partly) << "let go, the spread holds";
  hold("Canvas/Controls/Forklift/ForksClose", 10);
  EXPECT_NEAR(right.localPosition().x, game::Lift::kSpreadClosed, 0.06f);
  EXPECT_NEAR(left.localPosition().x, -right.localPosition().x, 1e-4f);
  hold("Canvas/Controls/Forklift/ForksOpen", 10);
  EXPECT_GT(right.localPosition().x, game::Lift::kSpreadOpen - 0.06f);
  // E is the close button's key.
  Input& in = *p.world.get<Input>();
  in.injectKey("E", true);
  test::runFrames(p.world, 10);
  in.injectKey("E", false);
  test::runFrames(p.world, 2);
  EXPECT_NEAR(right.localPosition().x, game::Lift::kSpreadClosed, 0.06f) << "E closes the forks";
}

// The scripted driver goes by where it finds the forklift, the bales and their places, not
// by where they were laid out: with the machine or the trolley a little off, and a bale
// thrown out along the tines by the back-out put down and taken again, it still wins with
// time to spare.
TEST(ForkliftLevel, TheScriptedDriverWinsWithTheMachineOrTheTrolleyALittleOff) {
  struct Case {
    const char* name;
    Vec3 start;
    float turn;  // degrees, clockwise seen from above
    Vec3 trolley;
  };
  const Case cases[] = {
      {"as laid out", {}, 0, {}},
      {"start 0.3 m west", {-0.3f, 0, 0}, 0, {}},
      {"start 0.3 m east", {0.3f, 0, 0}, 0, {}},
      {"start 0.3 m north", {0, 0, 0.3f}, 0, {}},
      {"start 0.3 m south", {0, 0, -0.3f}, 0, {}},
      {"start turned 5 degrees left", {}, -5, {}},
      {"start turned 5 degrees right", {}, 5, {}},
      {"trolley 0.2 m west", {}, 0, {-0.2f, 0, 0}},
      {"trolley 0.2 m east", {}, 0, {0.2f, 0, 0}},
      {"trolley 0.2 m north", {}, 0, {0, 0, 0.2f}},
      {"trolley 0.2 m south", {}, 0, {0, 0, -0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayWorld p(0);
    ASSERT_TRUE(p.world.loadSceneNow(kLevel + 3));
    p.world.runFrame(test::kFrame);
    Transform& machine = p.at("Vehicles/Forklift").transform();
    machine.setPositionAndRotation(machine.position() + c.start, eulerDegrees(0, c.turn, 0) * machine.rotation());
    Transform& trolley = p.at("body_trolley").transform();
    trolley.setPosition(trolley.position() + c.trolley);
    for (GameObject* b : p.world.findAllWithTag("silage")) b->getComponent<game::Loaded>()->pos += c.trolley;
    drivers::ForkliftDriver driver;
    const LevelOutcome o = drivers::runLevel(p.world, &driver);
    EXPECT_TRUE(o.completed()) << drivers::describe(o);
    // Within 60 % of the 100 s the level gives as shipped; a yard a little off may cost a
    // correction or two, not the level.
    EXPECT_LT(o.seconds, c.start == Vec3{} && c.turn == 0 && c.trolley == Vec3{} ? 60 : 70) << "of the 100 the level gives";
  }
}

}  // namespace
}  // namespace farm
