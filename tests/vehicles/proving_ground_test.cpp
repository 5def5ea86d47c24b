// The proving ground's own verdict: values players would call wrong fail here.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/cli/setup.h"
#include "bench/proving_ground.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Runs the driving measurements on a tractor and trailer, and checks both the figures and the
// verdict drawn from them. This first test measures the real machine and repeats the limits one by
// one, so a failure names the figure that moved. The second needs no simulation: it takes a set of
// good figures, spoils them case by case and expects rejection.
TEST(ProvingGround, TractorAndTrailerBehaveLikeFarmMachines) {
  test::registerAllTypes();
  std::ostringstream out;
  // As farm --proving-ground runs it: the red tractor coasts.
  const std::string templates = std::string(FARM_SOURCE_DIR) + "/assets/templates";
  const ProvingGroundMetrics m =
      measureProvingGround([&](World& w, Vec3 at) { return app::placeBareVehicle(w, templates, "tractor_red", at); });
  const int rc = printProvingGround(out, m);
  // Adds the full printed report to any failure below.
  SCOPED_TRACE(out.str());
  EXPECT_EQ(rc, 0);
  EXPECT_GE(m.zeroToTen, 2.0);
  EXPECT_LT(m.zeroToTen, 20.0);
  EXPECT_GT(m.brakingDistance, 1.0);
  EXPECT_LT(m.brakingDistance, 30.0);
  EXPECT_LE(m.rampCreep, 0.05);
  EXPECT_LE(m.jointError, 0.05);
  EXPECT_GT(m.coast, m.brakingDistance);  // the engine holds it back less than the brakes do
  EXPECT_LE(m.coast, 30.0);
  EXPECT_LE(m.coastSeconds, 8.0);
  EXPECT_LT(m.maxPenetration, 0.1);
  EXPECT_NE(out.str().find("headless_step_us"), std::string::npos);
}

TEST(ProvingGround, VerdictRejectsWhatPlayersWouldCallWrong) {
  ProvingGroundMetrics good;
  good.zeroToTen = 4, good.brakingDistance = 8, good.rampCreep = 0.01, good.jointError = 0.01;
  good.coast = 20, good.coastSeconds = 4;
  // If the starting figures were not accepted, the rejections below would prove nothing.
  ASSERT_TRUE(good.acceptable());
  struct Case {
    // Changes a copy, so each case differs from the good figures in its own fault alone.
    const char* what;
    std::function<void(ProvingGroundMetrics&)> spoil;
  };
  const Case cases[] = {
      {"10 m/s in under 2 s", [](auto& m) { m.zeroToTen = 1.5; }},
      {"never reaches 10 m/s", [](auto& m) { m.zeroToTen = -1; }},
      {"creeps on the ramp", [](auto& m) { m.rampCreep = 0.06; }},
      {"loose hitch", [](auto& m) { m.jointError = 0.08; }},
      {"rolls on with the pedal released", [](auto& m) { m.coast = m.coastSeconds = -1; }},
      {"coasts past 30 m", [](auto& m) { m.coast = 31; }},
      {"coasts for over 8 s", [](auto& m) { m.coastSeconds = 8.5; }},
  };
  for (const Case& c : cases) {
    ProvingGroundMetrics m = good;
    c.spoil(m);
    std::ostringstream out;
    EXPECT_FALSE(m.acceptable()) << c.what;
    // The printed report must agree with acceptable(): a return of 1 and the word FAILED.
    EXPECT_EQ(printProvingGround(out, m), 1) << c.what;
    EXPECT_NE(out.str().find("FAILED"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace farm
