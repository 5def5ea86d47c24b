// The proving ground's own verdict: values players would call wrong fail here.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/vehicles/proving_ground.h"
#include "support/fixtures.h"

namespace farm {
namespace {

TEST(ProvingGround, TractorAndTrailerBehaveLikeFarmMachines) {
  test::registerAllTypes();
  std::ostringstream out;
  const int rc = runProvingGround(out);
  const ProvingGroundMetrics m = measureProvingGround();
  SCOPED_TRACE(out.str());
  if (getenv("FARM_SHOW")) printf("%s", out.str().c_str());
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

}  // namespace
}  // namespace farm
