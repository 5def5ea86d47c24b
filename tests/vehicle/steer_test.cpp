// Steering right turns a vehicle right, whichever of its axles steers: a forklift, a loader
// or a combine steers with its rear wheels, which turn the other way.
#include <gtest/gtest.h>

#include <cmath>

#include "app/cli/setup.h"
#include "engine/core/log.h"
#include "engine/vehicles/vehicles.h"
#include "physics/builders.h"
#include "support/fixtures.h"

namespace farm {
namespace {

const std::string kTemplates = std::string(FARM_SOURCE_DIR) + "/assets/templates";

// Degrees turned clockwise seen from above after `seconds` rolling at 3 m/s with the input held.
float turnedRight(const char* vehicle, float steer, float seconds) {
  World w;
  test::makeGround(w, 400);
  VehicleController* vc = app::placeBareVehicle(w, kTemplates, vehicle, {0, 0, 0});
  if (!vc) {
    ADD_FAILURE() << vehicle << " not placed";
    return 0;
  }
  auto* rb = vc->gameObject().getComponent<Rigidbody>();
  const Transform& t = vc->transform();
  for (int i = 0; i < 50; ++i) w.runFrame(0.02);  // settle on the suspension
  const Vec3 f0 = t.forward();
  rb->setVelocity(f0 * 3.0f);
  for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
    vc->steerInput = steer;
    w.runFrame(0.02);
  }
  const Vec3 f1 = t.forward();
  return std::atan2(f0.z * f1.x - f0.x * f1.z, f0.x * f1.x + f0.z * f1.z) * 57.29578f;
}

TEST(SteeredAxle, RightTurnsRightAndLeftTurnsLeftOnFrontAndRearSteeredVehicles) {
  test::registerAllTypes();
  Log::Capture log;
  Log::setQuiet(true);
  for (const char* v : {"tractor_red", "truck", "car", "loader", "harvester", "forklift"}) {
    SCOPED_TRACE(v);
    EXPECT_GT(turnedRight(v, 1, 1.5f), 5) << "full right";
    EXPECT_LT(turnedRight(v, -1, 1.5f), -5) << "full left";
  }
  Log::setQuiet(false);
}

}  // namespace
}  // namespace farm
