// Level 0 played headless through the real controls: the scripted driver completes it with
// every vehicle the shop can have chosen while pressing every control, a hitch from any
// view starts the route, a tractor parked from the start wins nothing, and the level ends
// as it should when the tractor rolls on the steep bank or when nobody drives until the
// limit.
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
#include "playthrough/offscreen_view.h"
#include "playthrough/play_world.h"
#include "vehicle/camera_views.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using drivers::TrailerDriver;
using test::partOf;
using test::PlayWorld;
using test::shownCamera;
using test::View;

// The failure dialog's line that says why; empty while it is hidden.
std::string causeShown(PlayWorld& p) {
  GameObject& line = p.at("Canvas/ResultDialog/Cause");
  return line.activeInHierarchy() ? line.getComponent<ui::Text>()->text : std::string();
}

// Every vehicle the shop can have chosen drives the level home while the driver presses
// every control a player has: each press leaves a picture that is not uniform, from a
// camera that is in the driven vehicle or follows it.
TEST(TrailerLevelPlay, EveryVehicleCompletesItWhilePressingEveryControl) {
  const std::string camera = "Canvas/Controls/Camera", view = "Canvas/Controls/View", light = "Canvas/Controls/LightButton",
                    pause = "Canvas/Controls/Pause", resume = "Canvas/PauseDialog/Resume";
  const std::vector<std::string> presses = {view, view, camera, camera, camera, camera, camera, light, light, pause, resume};
  View screen;
  for (int car = 0; car < 6; ++car) {
    SCOPED_TRACE("myCar " + std::to_string(car));
    PlayWorld p(car);
    TrailerDriver driver;
    driver.presses = presses;
    GameObject* vehicle = nullptr;
    int n = 0;
    driver.afterPress = [&](World& w, const std::string& button) {
      ++n;
      SCOPED_TRACE("press " + std::to_string(n) + " " + button);
      vehicle = w.findWithTag("Player");
      ASSERT_NE(vehicle, nullptr);
      Camera* shown = shownCamera(w);
      ASSERT_NE(shown, nullptr) << "no camera on: a black view";
      auto* views = vehicle->getComponent<game::VehicleViews>();
      ASSERT_NE(views, nullptr);
      GameObject& main = p.at("Main Camera");
      // Which view each press gives: view, view, then the camera's five, back where it began.
      const bool cab = n == 1 || n == 6;
      if (cab) {
        EXPECT_EQ(shown, views->insideCam.get());
      } else {
        EXPECT_EQ(&shown->gameObject(), &main);
        Transform* followed = test::followed(main);
        ASSERT_NE(followed, nullptr);
        EXPECT_TRUE(partOf(*followed, *vehicle)) << "the camera follows " << followed->gameObject().path();
        EXPECT_LT(glm::distance(main.transform().position(), vehicle->transform().position()), 30);
      }
      if (n >= 3 && n <= 5) {
        EXPECT_NEAR(views->pivot->localEulerAngles().y, 90.0f * static_cast<float>(n - 2), 0.01f);
      }
      const bool lit = n == 8;
      if (n == 8 || n == 9) {
        EXPECT_EQ(p.at("Lights").activeSelf(), !lit);
        for (Light* l : vehicle->getComponentsInChildren<Light>()) EXPECT_EQ(l->enabled(), lit) << l->gameObject().path();
      }
      EXPECT_EQ(game::GameController::IsGamePaused, n == 10);
      if (screen.available()) {
        EXPECT_GT(screen.spread(w, "car" + std::to_string(car) + "_press" + std::to_string(n)), 40) << "a uniform picture";
      }
    };
    const LevelOutcome r = drivers::playLevel(p.world, 0, &driver);
    ASSERT_TRUE(r.completed()) << drivers::describe(r);
    EXPECT_EQ(driver.pressesDone(), presses.size());
    EXPECT_EQ(n, static_cast<int>(presses.size()));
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

TEST(TrailerLevelPlay, StandingStillEndsItAtTheLimit) {
  PlayWorld p(0);
  const LevelOutcome r = drivers::playLevel(p.world, 0, nullptr);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  EXPECT_NEAR(r.seconds, 1000, 0.05);
  EXPECT_EQ(p.store->getInt("Seconds", 0), 1000);
  EXPECT_EQ(p.plays("Sounds/crash"), 0);
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
  EXPECT_EQ(p.store->getInt("levels", 0), 0);
  EXPECT_EQ(causeShown(p), "Time is up");
}

}  // namespace
}  // namespace farm
