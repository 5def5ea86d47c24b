// Letting go of the pedal: every drivable template, set rolling at 10 m/s on flat ground
// forwards and in reverse, stands on its engine's drag alone within its class's distance.
#include <gtest/gtest.h>

#include "app/cli/setup.h"
#include "bench/proving_ground.h"
#include "engine/core/log.h"
#include "engine/vehicles/vehicles.h"
#include "physics/builders.h"
#include "support/fixtures.h"

namespace farm {
namespace {

const std::string kTemplates = std::string(FARM_SOURCE_DIR) + "/assets/templates";

TEST(VehicleCoast, EveryVehicleStandsSoonAfterThePedalIsReleased) {
  test::registerAllTypes();
  Log::Capture log;
  Log::setQuiet(true);
  struct Case {
    const char* vehicle;
    double withinMetres, withinSeconds;
  };
  // Field machines are geared low and stop sooner than the road vehicles.
  const Case cases[] = {{"tractor_red", 30, 8},    {"tractor_green", 30, 8}, {"tractor_blue", 30, 8},
                        {"tractor_yellow", 30, 8}, {"loader", 30, 8},        {"harvester", 30, 8},
                        {"forklift", 30, 8},       {"truck", 60, 15},        {"car", 60, 15}};
  for (const Case& c : cases)
    for (float speed : {10.0f, -10.0f}) {
      SCOPED_TRACE(testing::Message() << c.vehicle << (speed > 0 ? " forwards" : " in reverse"));
      World w;
      test::makeGround(w, 400);
      VehicleController* vc = app::placeBareVehicle(w, kTemplates, c.vehicle, {0, 0, speed > 0 ? -150.0f : 150.0f});
      if (!vc) {
        ADD_FAILURE() << "not placed";
        continue;
      }
      const Coast coast = measureCoast(w, *vc, speed);
      EXPECT_GT(coast.metres, 0) << "still rolling after 30 s";
      EXPECT_LE(coast.metres, c.withinMetres);
      EXPECT_LE(coast.seconds, c.withinSeconds);
      // Still a coast, not a stamp on the brake (which stops the tractor from 10 m/s in 9 m).
      EXPECT_GE(coast.metres, 10.0);
    }
  Log::setQuiet(false);
}

}  // namespace
}  // namespace farm
