// Level 6, the car transporter, played headless through the real controls: the scripted
// driver takes the three cars up the ramp one after the other into their slots and the
// level completes with a quarter of its limit to spare; nobody driving ends it at the limit.
#include <gtest/gtest.h>

#include "drivers/cars_driver.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using drivers::CarsDriver;
using drivers::LevelOutcome;
using test::PlayWorld;

TEST(CarLevelPlay, TheScriptedDriverParksAllThreeCars) {
  PlayWorld p;
  CarsDriver driver;
  const LevelOutcome r = drivers::playLevel(p.world, 6, &driver);
  ASSERT_TRUE(r.completed()) << drivers::describe(r);
  EXPECT_LE(r.seconds, 0.75 * game::GameController::TimerPerlevel[6]);
  EXPECT_EQ(driver.parkedCars(), 2) << "the driver saw each hand-over";
  EXPECT_EQ(game::GameController::counter, 3);
  // Each car stands on the deck in its own slot, its controller off.
  const Transform& deck = p.at("Transporter/Deck").transform();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("car " + std::to_string(k));
    GameObject& car = p.at("Cars/Car " + std::to_string(k));
    const Vec3 at = car.transform().position();
    const Vec3 slot = p.at("Transporter/Slot " + std::to_string(k)).transform().position();
    EXPECT_NEAR(at.z, slot.z, 2.5f);
    EXPECT_NEAR(at.x, deck.position().x, 0.6f);
    EXPECT_GT(at.y, 0.9f) << "on the deck, not beside it";
    EXPECT_FALSE(car.getComponent<VehicleController>()->enabled());
  }
  EXPECT_EQ(p.store->getInt("Score", 0), 1000);
  EXPECT_EQ(p.plays("Sounds/win"), 1);
  EXPECT_EQ(p.plays("Sounds/crash"), 0);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

TEST(CarLevelPlay, StandingStillEndsItAtTheLimit) {
  PlayWorld p;
  const LevelOutcome r = drivers::playLevel(p.world, 6, nullptr);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  EXPECT_NEAR(r.seconds, 100, 0.05);
  EXPECT_EQ(game::GameController::counter, 0);
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
}

}  // namespace
}  // namespace farm
