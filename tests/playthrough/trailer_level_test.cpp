// Level 0 played headless through the real controls: the scripted driver completes it with
// every vehicle the shop can have chosen, and the level ends as it should when the tractor
// rolls on the steep bank or when nobody drives until the limit.
#include <gtest/gtest.h>

#include "engine/cameras/cameras.h"
#include "engine/physics/character.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "missions/way_point_change.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using drivers::TrailerDriver;
using test::PlayWorld;

TEST(TrailerLevelPlay, TheScriptedDriverCompletesItWithEveryVehicle) {
  for (int car = 0; car < 6; ++car) {
    SCOPED_TRACE("myCar " + std::to_string(car));
    PlayWorld p(car);
    TrailerDriver driver;
    const LevelOutcome r = drivers::playLevel(p.world, 0, &driver);
    ASSERT_TRUE(r.completed()) << drivers::describe(r);
    EXPECT_LT(r.seconds, game::GameController::TimerPerlevel[0]);
    // What the success leaves in a fresh store, and the dialog showing the stored time.
    EXPECT_EQ(p.store->getInt("Score", 0), 1000);
    EXPECT_EQ(p.store->getInt("levels", 0), 2);
    const int seconds = p.store->getInt("Seconds", -1);
    EXPECT_EQ(p.at("Canvas/ResultDialog/Time").getComponent<ui::Text>()->text, std::to_string(seconds) + " Sec");
    EXPECT_NEAR(seconds, r.seconds, 1.0);
    EXPECT_EQ(p.plays("Sounds/win"), 1);
    EXPECT_TRUE(p.faults().empty()) << p.faults().front();
  }
}

// Whatever view is on when the trailer couples, the hitch turns the follow camera of "Main
// Camera" (not whichever camera the engine would call main) and the route starts.
TEST(TrailerLevelPlay, HitchingFromTheInsideViewOrAfterTheFourthCameraPressStartsTheRoute) {
  const std::string camera = "Canvas/Controls/Camera", view = "Canvas/Controls/View";
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"inside view", {view}}, {"fourth camera press", {camera, camera, camera, camera}}};
  for (const auto& [name, presses] : cases) {
    SCOPED_TRACE(name);
    PlayWorld p(0);
    ASSERT_TRUE(p.world.loadSceneNow(3));
    TrailerDriver driver;
    for (int f = 0; f < 60 * 20 && !game::GameController::isstarted; ++f) p.world.runFrame(1.0 / 60);
    ASSERT_TRUE(game::GameController::isstarted);
    for (const std::string& b : presses) {
      std::string error;
      ASSERT_TRUE(ui::tap(p.world, b, &error)) << error;
      p.world.runFrame(1.0 / 60);
    }
    GameObject& tractor = p.at("Vehicles/Tractor Red");
    for (int f = 0; f < 60 * 30 && !tractor.getComponent<CharacterJoint>(); ++f) {
      driver.step(p.world);
      p.world.runFrame(1.0 / 60);
    }
    ASSERT_NE(tractor.getComponent<CharacterJoint>(), nullptr) << driver.failure();
    p.world.runFrame(1.0 / 60);
    EXPECT_TRUE(p.at("Route").activeInHierarchy());
    EXPECT_TRUE(tractor.getComponent<game::WayPointChange>()->enabled());
    EXPECT_EQ(p.at("Main Camera").getComponent<VehicleCameraController>()->followDistance, 14);
    EXPECT_TRUE(p.faults().empty()) << p.faults().front();
  }
}

// Out of the yard and along the road at full speed, then a sharp left up the west end of
// the bank's 35-degree face.
const std::vector<Vec3> kToTheBank = {{-80, 0, -75}, {-80, 0, -40}, {-76.5f, 0, -11.5f}, {-40, 0, -8}, {-36, 0, -4}, {-36, 0, 14}};

TEST(TrailerLevelPlay, RollingOnTheSteepBankEndsTheLevelWithACrash) {
  PlayWorld p(0);
  TrailerDriver driver;
  driver.cruise = driver.corner = 12;  // no slowing for the turn: the turn tips it
  size_t next = 0;
  driver.goal = [&](World& w) -> std::optional<Vec3> {
    const Vec3 at = w.findWithTag("Player")->transform().position();
    if (next + 1 < kToTheBank.size() && std::hypot(at.x - kToTheBank[next].x, at.z - kToTheBank[next].z) < 6) ++next;
    return kToTheBank[next];
  };
  const LevelOutcome r = drivers::playLevel(p.world, 0, &driver, 60 * 200);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  EXPECT_EQ(p.plays("Sounds/crash"), 1);
  EXPECT_LT(p.at("Vehicles/Tractor Red").transform().up().y, 0.5f) << "the tractor is not over";
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
}

TEST(TrailerLevelPlay, StandingStillEndsItAtTheLimit) {
  PlayWorld p(0);
  const LevelOutcome r = drivers::playLevel(p.world, 0, nullptr);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  EXPECT_NEAR(r.seconds, 1000, 0.05);
  EXPECT_EQ(p.store->getInt("Seconds", 0), 1000);
  EXPECT_EQ(p.plays("Sounds/crash"), 0);
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
  EXPECT_EQ(p.store->getInt("levels", 0), 0);
}

}  // namespace
}  // namespace farm
