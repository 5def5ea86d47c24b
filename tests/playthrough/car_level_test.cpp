// Level 6, the car transporter, played headless through the real controls: the view and the
// lights chosen in one car pass to the next at the hand-over. What the win leaves (the three
// cars up the ramp one after the other into their slots) is checked by the every-control
// play-through.
#include <gtest/gtest.h>

#include "drivers/cars_driver.h"
#include "engine/cameras/cameras.h"
#include "engine/render/render.h"
#include "engine/ui/script_player.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"
#include "vehicle/camera_views.h"

namespace farm {
namespace {

using drivers::CarsDriver;
using drivers::LevelOutcome;
using test::PlayWorld;

}  // namespace

test::WinCheck test::carLevelWon() {
  return {nullptr, [](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver& driver) {
            auto* cars = dynamic_cast<CarsDriver*>(&driver);
            ASSERT_NE(cars, nullptr);
            EXPECT_EQ(cars->parkedCars(), 2) << "the driver saw each hand-over";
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
          }};
}

namespace {

// The view the player chose in car 0 (turned a quarter round, from the cab) and the lights
// switched on come along to car 1 at the hand-over; car 0 is left dark and at rest.
TEST(CarLevelPlay, TheChosenViewAndTheLightsPassToTheNextCar) {
  PlayWorld p;
  ASSERT_TRUE(p.world.loadSceneNow(9));
  CarsDriver driver;
  GameObject& car0 = p.at("Cars/Car 0");
  GameObject& car1 = p.at("Cars/Car 1");
  const auto& views0 = *car0.getComponent<game::VehicleViews>();
  const auto& views1 = *car1.getComponent<game::VehicleViews>();
  const auto driving = [](GameObject& car) {
    auto* vc = car.getComponent<VehicleController>();
    return car.activeInHierarchy() && vc && vc->enabled();
  };
  test::runFrames(p.world, 1);  // the level flags are the last level's until the first frame
  int started = -1;
  for (int f = 0; f < 60 * 100 && !driving(car1); ++f) {
    if (game::GameController::isstarted && started < 0) started = f;
    if (started >= 0) {
      std::string error;
      for (const auto& [at, button] :
           {std::pair{60, "Canvas/Controls/Camera"}, {100, "Canvas/Controls/View"}, {140, "Canvas/Controls/LightButton"}})
        if (f - started == at) {
          ASSERT_TRUE(ui::tap(p.world, button, &error)) << error;
        }
    }
    driver.step(p.world);
    p.world.runFrame(1.0 / 60);
  }
  ASSERT_TRUE(driving(car1)) << driver.failure();
  p.world.runFrame(1.0 / 60);
  EXPECT_NEAR(views1.pivot->localEulerAngles().y, 90, 0.01f);
  EXPECT_NEAR(views0.pivot->localEulerAngles().y, 0, 0.01f);
  EXPECT_TRUE(views1.insideCam->enabled());
  EXPECT_FALSE(views0.insideCam->enabled());
  EXPECT_EQ(test::shownCamera(p.world), views1.insideCam.get());
  EXPECT_EQ(p.at("Main Camera").getComponent<VehicleCameraController>()->target.get(), views1.pivot.get());
  for (Light* l : car1.getComponentsInChildren<Light>()) EXPECT_TRUE(l->enabled()) << l->gameObject().path();
  for (Light* l : car0.getComponentsInChildren<Light>()) EXPECT_FALSE(l->enabled()) << l->gameObject().path();
  // Out of the cab again: the outside view, turned as chosen, round car 1.
  std::string error;
  ASSERT_TRUE(ui::tap(p.world, "Canvas/Controls/View", &error)) << error;
  test::runFrames(p.world, 2);
  EXPECT_EQ(&test::shownCamera(p.world)->gameObject(), &p.at("Main Camera"));
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace
}  // namespace farm
