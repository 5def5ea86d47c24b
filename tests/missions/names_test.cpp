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
      {"LoadAnimal", {"target", "arrow", "controls", "slope", "unloading", "limit", "tractor", "joystik"}, {"missionCompleted"}},
      {"Animation", {"clip", "clips", "playAutomatically", "wrapMode"}, {}},
  });
}

}  // namespace
}  // namespace farm
