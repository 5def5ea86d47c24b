// The forklift on small fixtures: the test mission scene's level controller, a kinematic
// forklift whose carriage carries the "lift" forks, and bales with `Loaded` dropped onto a
// static load surface named "surface".
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "level/mission_world.h"
#include "missions/forklift.h"
#include "physics/builders.h"

namespace farm {
namespace {

using game::Lift;
using game::Loaded;

// Yard sets up a forklift and a load surface 20 metres to its side, so the carriage and the
// loading of bales can be tested apart. The Lift tests give a command, run frames and compare the
// height or spread with the stops. The loading tests drop bales above the surface, where the first
// touch puts each in its given place, and then count completions. The last test brings a bale to
// the forks themselves. A frame must run before the carriage is at its starting height.
struct Yard {
  test::MissionWorld m{4};
  GameObject* forklift;
  GameObject* carriage;
  Lift* lift;

  Yard() {
    Physics::of(m.world);
    test::makeGround(m.world);
    forklift = &test::makeBox(m.world, "Forklift", {0, 1, -20}, {1.2f, 1, 2}, 2500, true);
    GameObject& mast = m.world.createObject("Mast", &forklift->transform());
    mast.transform().setLocalPosition({0, 0, 0});
    carriage = &m.world.createObject("Carriage", &mast.transform());
    carriage->setTag("lift");
    carriage->addComponent<BoxCollider>().setSize({1.4f, 0.1f, 1.2f});
    // Lift is handed the carriage only; the tines are bare children, told apart by their names.
    for (const char* name : {"right_fork", "left_frok"}) m.world.createObject(name, &carriage->transform());
    lift = &forklift->addComponent<Lift>();
    lift->forks = Ref<GameObject>(carriage);
    makeSurface();
  }
  void makeSurface() {
    GameObject& s = m.world.createObject("surface");
    s.transform().setPosition({20, 1, 0});
    // The top face is at 1.1 (1 plus half of 0.2), so a bale resting on it has its centre at 1.7.
    s.addComponent<BoxCollider>().setSize({6, 0.2f, 3});
  }
  // The bale is dropped at `at` and belongs at `pos`; keeping the two apart lets a test tell
  // snapping from plain landing.
  GameObject& bale(const std::string& name, Vec3 at, Vec3 pos) {
    GameObject& b = m.world.createObject(name);
    b.setTag("silage");
    b.transform().setPosition(at);
    auto& hull = b.addComponent<MeshCollider>();
    hull.setConvex(true);
    // The eight corners of a 1.2 cube are enough for a convex shape, so the triangle list stays
    // empty.
    hull.setMesh({{-0.6f, -0.6f, -0.6f},
                  {0.6f, -0.6f, -0.6f},
                  {-0.6f, 0.6f, -0.6f},
                  {0.6f, 0.6f, -0.6f},
                  {-0.6f, -0.6f, 0.6f},
                  {0.6f, -0.6f, 0.6f},
                  {-0.6f, 0.6f, 0.6f},
                  {0.6f, 0.6f, 0.6f}},
                 {});
    b.addComponent<Rigidbody>().setMass(300);
    b.addComponent<Loaded>().pos = pos;
    return b;
  }
  int completions() const { return m.count("result", "1"); }
};

TEST(Lift, TheCarriageMovesAFrameLateBetweenItsStopsOneWayAtATime) {
  Yard y;
  y.m.frames(1);
  EXPECT_FLOAT_EQ(y.carriage->transform().localPosition().y, -0.8f);
  EXPECT_FLOAT_EQ(y.carriage->transform().localPosition().z, 1.22f);
  // The start is at -0.8 and the lower stop at -0.7, so the command has nowhere to go.
  y.lift->moveDwon();  // right after the start: below the lower stop already
  y.m.frames(20);
  EXPECT_FLOAT_EQ(y.lift->height(), -0.8f);

  y.lift->moveUp();
  y.m.frames(1);
  EXPECT_FLOAT_EQ(y.lift->height(), -0.775f);
  EXPECT_FLOAT_EQ(y.carriage->transform().localPosition().y, -0.8f) << "shows the previous frame's height";
  EXPECT_FALSE(y.lift->goingDown());
  // At 0.025 a frame the way up takes about 71 more frames. The height may pass the stop by less
  // than one step, which the two bounds allow.
  y.m.frames(100);
  EXPECT_GE(y.lift->height(), 1.0f);
  EXPECT_LT(y.lift->height(), 1.0f + Lift::kStep + 1e-4f);

  y.lift->moveDwon();  // no stop between: the up command is gone
  EXPECT_FALSE(y.lift->goingUp());
  y.m.frames(200);
  EXPECT_LE(y.lift->height(), -0.7f + 1e-4f);
  EXPECT_GT(y.lift->height(), -0.7f - Lift::kStep);
  y.lift->moveUp();
  // Four frames from the lower stop leave the carriage at about -0.6, between the stops, so only
  // stop() can be what holds it.
  y.m.frames(4);
  y.lift->stop();
  const float held = y.lift->height();
  y.m.frames(10);
  EXPECT_FLOAT_EQ(y.lift->height(), held);

  // The spread, open at start: closing steps both tines in until they pass 0.8, opening
  // steps them back out, and the tines follow.
  y.lift->close();
  y.m.frames(5);
  EXPECT_LE(y.lift->spreadRight(), 0.8f);
  EXPECT_GE(y.lift->spreadLeft(), -0.8f);
  y.lift->open();
  y.m.frames(5);
  EXPECT_GE(y.lift->spreadRight(), 0.95f - 1e-4f);
  EXPECT_LE(y.lift->spreadLeft(), -0.95f + 1e-4f);
  // Gives the tines a frame to take up the last spread before the two are compared.
  y.m.frames(1);
  EXPECT_FLOAT_EQ(y.m.world.find("right_fork")->transform().localPosition().x, y.lift->spreadRight());
  EXPECT_TRUE(y.m.log.eventsOf("fault").empty());
}

TEST(Lift, ExactlyThreeLoadedBalesCompleteTheLevelOnce) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> drops;  // groups of bales dropped in the same frame (x offsets)
    int completions;
  };
  // The middle case never has exactly three bales loaded at the end of a frame: the count goes
  // from 2 to 4, so four bales complete nothing. In the last case the third bale completes the
  // level before the fourth arrives.
  const Case cases[] = {
      {"one after another", {{-2}, {0}, {2}}, 1},
      {"two, then two together: 2 -> 4", {{-2}, {0}, {1.5f, 2.5f}}, 0},
      {"three, then a fourth", {{-2}, {0}, {2}, {2.5f}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    y.m.frames(1);
    int n = 0;
    for (const auto& group : c.drops) {
      std::vector<GameObject*> dropped;
      for (float x : group) {
        const Vec3 place{20 + x, 1.8f, 0};
        dropped.push_back(&y.bale("Bale " + std::to_string(n++), {20 + x, 2.0f, 0}, place));
      }
      // A bale falls 0.3 to the surface, about a quarter of a second, so 60 frames see the group
      // placed before the next one drops.
      y.m.frames(60);
      for (GameObject* b : dropped) {
        EXPECT_EQ(b->tag(), "loaded");
        EXPECT_EQ(b->getComponent<Rigidbody>(), nullptr);
        // With the colliders off, a later bale can come down at 2.5 although one already stands at
        // 2, nearer than a bale's width.
        EXPECT_FALSE(b->getComponent<MeshCollider>()->enabled());
        EXPECT_NEAR(b->transform().eulerAngles().y, 270, 0.01f);
      }
    }
    // Waits on after the last drop, so that a late or second completion would be counted.
    y.m.frames(240);
    EXPECT_EQ(y.completions(), c.completions);
    EXPECT_TRUE(y.m.log.eventsOf("fault").empty());
  }
}

TEST(Loaded, SnapsToItsPlaceOnTheFirstTouchOfTheSurfaceOnly) {
  Yard y;
  const Vec3 place{18, 1.7f, 0.5f};
  // Dropped 4 metres from its place, so reaching it exactly cannot come from falling.
  GameObject& b = y.bale("Bale", {22, 2.0f, 0}, place);
  GameObject& other = y.bale("Elsewhere", {0, 0.7f, 10}, {5, 5, 5});  // lands on the ground only
  y.m.frames(60);
  EXPECT_EQ(b.transform().position(), place);
  EXPECT_FALSE(b.getComponent<Loaded>()->enabled());
  EXPECT_EQ(other.tag(), "silage");
  EXPECT_NE(other.getComponent<Rigidbody>(), nullptr);
  // The surface moves under the placed bale: it stays where it was put.
  y.m.world.find("surface")->transform().setPosition({18, 1.5f, 0.5f});
  y.m.frames(30);
  EXPECT_EQ(b.transform().position(), place);
}

TEST(Lift, TheForksTagWhatTheyTouchAndTheTriggerRuleNeedsATaggedForklift) {
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "forklift tagged \"lift\"" : "forklift untagged");
    Yard y;
    if (tagged) y.forklift->setTag("lift");
    // The zone has no script of its own: the Lift on the forklift above it has to act on its
    // trigger.
    GameObject& zone = y.m.world.createObject("Zone", &y.forklift->transform());
    zone.transform().setLocalPosition({0, 0.5f, 1.22f});  // clear of the ground, which would stay in it
    auto& box = zone.addComponent<BoxCollider>();
    box.setSize({2, 2, 2});
    box.setTrigger(true);
    y.m.frames(1);
    // The carriage is at its starting height by now, with its top at 0.25. The bale's underside
    // starts at 0.3, so it drops just 0.05 onto the forks and is inside the zone from the
    // beginning.
    GameObject& b = y.bale("Bale", y.carriage->transform().position() + Vec3(0, 0.7f, 0), {0, 0, 0});
    y.m.frames(30);
    // Checked for the untagged forklift only: with the tag the carriage's collider goes off, so a
    // touch is not certain.
    if (!tagged) {
      EXPECT_EQ(b.tag(), "lift") << "touched by the forks";
    }
    EXPECT_EQ(y.carriage->getComponent<BoxCollider>()->enabled(), !tagged) << "off while the bale stays inside";
    // Far outside the zone, so the trigger sees the bale leave.
    b.transform().setPosition({0, 0.7f, 30});
    y.m.frames(5);
    EXPECT_TRUE(y.carriage->getComponent<BoxCollider>()->enabled()) << "back once it has left";
  }
}

}  // namespace
}  // namespace farm
