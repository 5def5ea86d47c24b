// Level 0 played headless through the real controls: a hitch from any view starts the
// route, a tractor parked from the start wins nothing, and the level ends with a crash when
// the tractor rolls on the steep bank. (Its win with every vehicle is the every-control
// play-through's, its standing still the table's in standing_still_test.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "drivers/trailer_driver.h"
#include "engine/cameras/cameras.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "engine/platform/desktop.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "missions/trailer_parking.h"
#include "missions/way_point_change.h"
#include "playthrough/play_world.h"
#include "vehicle/camera_views.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using drivers::TrailerDriver;
using test::PlayWorld;

// The failure dialog's line that says why; empty while it is hidden.
std::string causeShown(PlayWorld& p) {
  GameObject& line = p.at("Canvas/ResultDialog/Cause");
  return line.activeInHierarchy() ? line.getComponent<ui::Text>()->text : std::string();
}

// The spot opens only at the end of the route: a tractor standing in the bay from the
// start is no win and fills no gauge.
TEST(TrailerLevelPlay, ATractorInTheBayFromTheStartIsNoWin) {
  PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(3));
  GameObject& spot = p.at("ParkingSpot");
  EXPECT_FALSE(spot.getComponent<BoxCollider>()->enabled()) << "shipped closed";
  GameObject& tractor = p.at("Vehicles/Tractor Red");
  tractor.transform().setPosition(spot.transform().position() + Vec3(0, -0.5f, 2));
  const LevelOutcome r = drivers::runLevel(p.world, nullptr, 60 * 60);
  EXPECT_EQ(r.result, 0) << drivers::describe(r);
  EXPECT_TRUE(p.log.eventsOf("result").empty());
  auto* parking = spot.getComponent<game::TrailerParking>();
  EXPECT_FALSE(parking->parked);
  EXPECT_EQ(parking->parkingimage->fillAmount(), 0);
  EXPECT_LT(glm::distance(tractor.transform().position(), spot.transform().position()), 6) << "the tractor left the bay";
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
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
    ASSERT_TRUE(p.runUntilStarted(20));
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

// Out of the yard and along the road at full speed (in the right lane: traffic comes the
// other way), then a sharp left up the west end of the bank's 35-degree face.
const std::vector<Vec3> kToTheBank = {{-78, 0, -75}, {-78, 0, -40}, {-76.5f, 0, -11.5f},
                                      {-40, 0, -8},  {-36, 0, -4},  {-36, 0, 14}};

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
  // The dialog says what happened in a player's words.
  EXPECT_EQ(causeShown(p), "Your tractor turned over");
}

}  // namespace
}  // namespace farm
