// Level 1 headless through the real controls: whatever vehicle the shop chose, the field
// is ploughed with the plough (what the win leaves is checked by the every-control
// play-through); a cab guard meeting the hedge oak's low bough ends the level with the
// crash sound. The scene
// holds what the plough's rules need: patches that count, a ray clear of the implement,
// untagged hedges.
#include <gtest/gtest.h>

#include "drivers/path_driver.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "missions/plough.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using test::PlayWorld;

constexpr int kLevel = 1;

}  // namespace

test::WinCheck test::ploughLevelWon() {
  return {nullptr, [](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver&) {
            GameObject* tractor = p.world.findWithTag("Player");
            ASSERT_NE(tractor, nullptr);
            EXPECT_NE(tractor->transform().find("Plough"), nullptr) << "the vehicle it got carries the plough";
          }};
}

namespace {

// Along the west headland, under the hedge oak's low bough.
class UnderTheBough final : public drivers::PathDriver {
 protected:
  std::vector<Vec3> plan(World&, GameObject&) override { return {{40, 0, 16}, {39, 0, 22}, {39, 0, 40}}; }
};

TEST(PloughLevel, ACabGuardMeetingTheHedgeOaksBoughEndsItWithACrash) {
  PlayWorld p(0);
  UnderTheBough driver;
  driver.cruise = 4;
  const LevelOutcome r = drivers::playLevel(p.world, kLevel, &driver);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  EXPECT_LT(r.seconds, 60);
  EXPECT_EQ(p.plays("Sounds/crash"), 1);
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
}

TEST(PloughLevel, TheSceneHoldsPatchesThatCountAndARayClearOfTheImplement) {
  PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(kLevel + 3));
  p.world.runFrame(1.0 / 60);
  // Every "Box" object is a patch on the ignore-ray-casts layer, active from the start; the
  // hedges are untagged, so the crash rule sees them as the world.
  size_t patches = 0;
  for (GameObject* o : p.world.findAllWithTag("Box")) {
    if (o->getComponentInParent<Rigidbody>()) continue;  // a cab guard
    EXPECT_TRUE(game::Plough::isPatch(*o)) << o->path();
    EXPECT_EQ(o->layer(), kIgnoreRaycastLayer) << o->path();
    ++patches;
  }
  EXPECT_GE(patches, 18u);
  for (const char* h : {"Hedges/Hedge West", "Hedges/Hedge East", "Hedges/Hedge South", "Hedges/Hedge North"})
    EXPECT_EQ(p.at(h).tag(), "Untagged");
  // From each tractor's share the first thing the ray meets is the ground or a patch.
  for (const char* t : {"Tractor Red", "Tractor Green", "Tractor Blue", "Tractor Yellow"}) {
    GameObject& tractor = p.at(std::string("Vehicles/") + t);
    tractor.setActive(true);
    tractor.transform().setPosition({52, 0.02f, 30});
    p.world.runFrame(1.0 / 60);
    GameObject& share = p.at(std::string("Vehicles/") + t + "/Plough/Share");
    auto* plough = share.getComponent<game::Plough>();
    ASSERT_NE(plough, nullptr) << t;
    RaycastHit hit;
    const Vec3 up = share.transform().up();
    ASSERT_TRUE(Physics::of(p.world).raycast(share.transform().position() + up * plough->Rayheight, -up, hit,
                                             game::Plough::kRayLength, ~0u))
        << t;
    EXPECT_EQ(hit.collider->attachedRigidbody(), nullptr) << t << " meets " << hit.collider->gameObject().path();
    tractor.setActive(false);
  }
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace
}  // namespace farm
