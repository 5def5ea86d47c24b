// The names the level scenes use for the mission classes, spelled as the scenes spell them.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

TEST(MissionNames, EveryClassFieldAndMethodTheScenesUseIsRegistered) {
  test::registerAllTypes();
  test::expectRegistered({
      {"TrailerParking", {"IsGameOver", "parkingimage", "parked", "Gameover", "parkingBase"}, {"missionCompleted"}},
      {"RouteWithoutTrailer", {"waypoints", "route"}, {}},
      {"PlayLevel", {"level"}, {"Play", "Menu"}},
      {"Crop", {"crops"}, {"missionCompleted"}},
  });
}

}  // namespace
}  // namespace farm
