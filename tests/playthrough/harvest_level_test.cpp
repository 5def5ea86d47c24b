// Level 2 headless through the real controls: whatever vehicle the shop chose, the maize
// comes in with the harvester and two bales drop on the way (what the win leaves, checked
// by the every-control play-through); each strip is marked until it is cut. The scene
// holds what the harvest needs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drivers/path_driver.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "missions/harvest.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using test::PlayWorld;

// The scene loaded for a level is its number plus 3, so scene 5 here; the same number indexes the
// time limits.
constexpr int kLevel = 2;

}  // namespace

test::WinCheck test::harvestLevelWon() {
  return {nullptr, [](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver&) {
            GameObject* machine = p.world.findWithTag("Player");
            ASSERT_NE(machine, nullptr);
            EXPECT_EQ(machine->name(), "Harvester");
            int dropped = 0;
            for (int i = 0; i < 3; ++i)
              if (GameObject* b = p.world.findByPath("Bale " + std::to_string(i)))
                dropped += b->getComponent<Rigidbody>() != nullptr;
            EXPECT_EQ(dropped, 2) << "two bales lie on the field";
            EXPECT_FALSE(p.log.hasMessage("Harvesting leaves")) << "the head brushed a static solid";
          }};
}

namespace {

TEST(HarvestLevel, TheSceneHoldsEnoughPlantsForTwoBalesAndTheHeadOnAChild) {
  PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(kLevel + 3));
  p.world.runFrame(1.0 / 60);
  const auto plants = p.world.findAllWithTag("maize");
  EXPECT_GE(plants.size(), 400u);
  for (GameObject* o : plants) {
    auto* c = o->getComponent<Collider>();
    ASSERT_NE(c, nullptr) << o->path();
    EXPECT_TRUE(c->isTrigger()) << o->path();
  }
  GameObject& head = p.at("Vehicles/Harvester/Header");
  auto* h = head.getComponent<game::Harvesting>();
  ASSERT_NE(h, nullptr);
  // The division drops the remainder: plants left over after the last full kBaleDone call for no
  // further bale.
  EXPECT_GE(h->bales.size(), plants.size() / game::Harvesting::kBaleDone);
  for (auto& b : h->bales) {
    EXPECT_FALSE(b->activeSelf());
    // Plants are found by the maize tag, so a bale carrying it could be taken for one.
    EXPECT_NE(b->tag(), "maize");
    EXPECT_NE(b->tag(), "Untagged");
  }
  EXPECT_TRUE(head.getComponent<BoxCollider>()->isTrigger());
  EXPECT_EQ(p.at("Vehicles/Harvester").getComponent<game::Harvesting>(), nullptr) << "the machine's root hears every part";
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

// Both strips the objective names are marked, each plant by exactly one mark, and a strip cut
// to its last plant goes dark while the other stays lit.
TEST(HarvestLevel, EachStripIsMarkedUntilItsLastPlantIsCut) {
  PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(kLevel + 3));
  p.world.runFrame(1.0 / 60);
  GameObject* marks[] = {&p.at("Harvest/Strip Mark 0"), &p.at("Harvest/Strip Mark 1")};
  std::vector<GameObject*> first;
  for (GameObject* o : p.world.findAllWithTag("maize")) {
    int in = 0;
    for (int i = 0; i < 2; ++i) {
      const Vec3 d = o->transform().position() - marks[i]->transform().position();
      const Vec3 size = marks[i]->getComponent<game::StripMark>()->size;
      if (std::abs(d.x) <= size.x / 2 && std::abs(d.z) <= size.z / 2) {
        ++in;
        if (i == 0) first.push_back(o);
      }
    }
    EXPECT_EQ(in, 1) << o->path();
  }
  ASSERT_FALSE(first.empty());
  GameObject* glows[] = {&p.at("Harvest/Strip Mark 0/Glow"), &p.at("Harvest/Strip Mark 1/Glow")};
  for (GameObject* g : glows) EXPECT_TRUE(g->activeInHierarchy()) << g->path();
  for (size_t i = 0; i + 1 < first.size(); ++i) first[i]->setActive(false);
  p.world.runFrame(1.0 / 60);
  EXPECT_TRUE(glows[0]->activeSelf()) << "one plant still stands";
  first.back()->setActive(false);
  p.world.runFrame(1.0 / 60);
  EXPECT_FALSE(glows[0]->activeSelf());
  EXPECT_TRUE(glows[1]->activeSelf());
}

}  // namespace
}  // namespace farm
