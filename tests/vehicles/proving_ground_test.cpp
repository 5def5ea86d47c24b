// The proving ground's own verdict: values players would call wrong fail here.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/vehicles/proving_ground.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Holds the measured figures of the proving ground to plausible ranges, then tests the verdict
// itself on made-up figures. The printer's return code has to agree with that verdict: 0 for
// accepted metrics, 1 together with the word FAILED for rejected ones.
TEST(ProvingGround, TractorAndTrailerBehaveLikeFarmMachines) {
  test::registerAllTypes();
  std::ostringstream out;
  const ProvingGroundMetrics m = measureProvingGround();
  const int rc = printProvingGround(out, m);
  // Attaches the whole report to any failure below, so one broken bound is shown with all the
  // other figures.
  SCOPED_TRACE(out.str());
  EXPECT_EQ(rc, 0);
  EXPECT_GE(m.zeroToTen, 2.0);
  EXPECT_LT(m.zeroToTen, 20.0);
  EXPECT_GT(m.brakingDistance, 1.0);
  EXPECT_LT(m.brakingDistance, 30.0);
  EXPECT_LE(m.rampCreep, 0.05);
  EXPECT_LE(m.jointError, 0.05);
  EXPECT_LT(m.maxPenetration, 0.1);
  EXPECT_NE(out.str().find("headless_step_us"), std::string::npos);
}

TEST(ProvingGround, VerdictRejectsWhatPlayersWouldCallWrong) {
  ProvingGroundMetrics good;
  good.zeroToTen = 4, good.brakingDistance = 8, good.rampCreep = 0.01, good.jointError = 0.01;
  // Proves the starting point is accepted, so each rejection below is due to the one field its
  // case spoils.
  ASSERT_TRUE(good.acceptable());
  struct Case {
    const char* what;
    std::function<void(ProvingGroundMetrics&)> spoil;
  };
  const Case cases[] = {
      {"10 m/s in under 2 s", [](auto& m) { m.zeroToTen = 1.5; }},
      {"never reaches 10 m/s", [](auto& m) { m.zeroToTen = -1; }},
      {"creeps on the ramp", [](auto& m) { m.rampCreep = 0.06; }},
      {"loose hitch", [](auto& m) { m.jointError = 0.08; }},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps the spoiled fields from adding up.
    ProvingGroundMetrics m = good;
    c.spoil(m);
    std::ostringstream out;
    EXPECT_FALSE(m.acceptable()) << c.what;
    EXPECT_EQ(printProvingGround(out, m), 1) << c.what;
    EXPECT_NE(out.str().find("FAILED"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace farm
