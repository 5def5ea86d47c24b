// Level 2 headless through the real controls: the scripted driver takes the maize in with
// the harvester whatever vehicle the shop chose, two bales drop on the way; standing still
// times out at the limit. The scene holds what the harvest needs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drivers/path_driver.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "missions/harvest.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using test::PlayWorld;

constexpr int kLevel = 2;

TEST(HarvestLevel, TheScriptedDriverHarvestsTheMaizeWithEveryVehicle) {
  for (int car = 0; car < 6; ++car) {
    SCOPED_TRACE("myCar " + std::to_string(car));
    PlayWorld p(car);
    drivers::HarvestDriver driver;
    const LevelOutcome r = drivers::playLevel(p.world, kLevel, &driver);
    GameObject* machine = p.world.findWithTag("Player");
    ASSERT_NE(machine, nullptr);
    std::string left;
    for (GameObject* o : p.world.findAllWithTag("maize"))
      left += " (" + std::to_string(o->transform().position().x) + ", " + std::to_string(o->transform().position().z) + ")";
    ASSERT_TRUE(r.completed()) << drivers::describe(r) << "; plants left:" << left;
    EXPECT_LE(r.seconds, 0.75 * game::GameController::TimerPerlevel[kLevel]) << "a quarter of the limit to spare";
    EXPECT_EQ(machine->name(), "Harvester");
    int dropped = 0;
    for (int i = 0; i < 3; ++i)
      if (GameObject* b = p.world.findByPath("Bale " + std::to_string(i))) dropped += b->getComponent<Rigidbody>() != nullptr;
    EXPECT_EQ(dropped, 2) << "two bales lie on the field";
    EXPECT_EQ(p.store->getInt("Score", 0), 1000);
    EXPECT_EQ(p.store->getInt("levels", 0), 4);
    EXPECT_EQ(p.plays("Sounds/win"), 1);
    EXPECT_EQ(p.plays("Sounds/crash"), 0);
    EXPECT_TRUE(p.faults().empty()) << p.faults().front();
    EXPECT_FALSE(p.log.hasMessage("Harvesting leaves")) << "the head brushed a static solid";
  }
}

TEST(HarvestLevel, StandingStillEndsItAtTheLimit) {
  PlayWorld p(2);
  const LevelOutcome r = drivers::playLevel(p.world, kLevel, nullptr);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  EXPECT_NEAR(r.seconds, 100, 0.05);
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
}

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
  EXPECT_GE(h->bales.size(), plants.size() / game::Harvesting::kBaleDone);
  for (auto& b : h->bales) {
    EXPECT_FALSE(b->activeSelf());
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
