// The names the level scenes use for the mission classes, spelled as the scenes spell them.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Checks that each class, field and method name in the table is registered, by filling the type
// registry and then handing the whole table to one check. A row holds a class name, its field
// names and its method names, and an empty list means there is nothing of that kind to look for.
// Odd spellings such as moveDwon, seconPosition and joystik repeat the scenes' own text, so
// tidying one here would test a name the scenes don't use.
TEST(MissionNames, EveryClassFieldAndMethodTheScenesUseIsRegistered) {
  // Has to run before the check, which has nothing to find until the types are registered.
  test::registerAllTypes();
  test::expectRegistered({
      {"TrailerParking", {"IsGameOver", "parkingimage", "parked", "Gameover", "parkingBase"}, {"missionCompleted"}},
      {"RouteWithoutTrailer", {"waypoints", "route"}, {}},
      {"PlayLevel", {"level"}, {"Play", "Menu"}},
      {"Plough", {"Rayheight", "mat"}, {"gameOver"}},
      {"Harvesting", {"bales", "baleMass"}, {"gameOver"}},
      {"Crop", {"crops"}, {"missionCompleted"}},
      {"Lift", {"forks"}, {"moveUp", "moveDwon", "stop", "open", "close", "normal", "gameOver"}},
      {"Loaded", {"pos", "trolley"}, {}},
      {"CarLoad",
       {"parkingimage", "parkingBase", "parked", "loadedPosition", "cars", "parkings", "waypoints"},
       {"jeepParked", "nextCar", "missionCompleted"}},
      {"ControlManager",
       {"fader", "controls", "mainCam", "unloading", "seconPosition", "innerCrop", "outerCrop"},
       {"action", "missionCompleted"}},
      {"Colorfade", {"alpha"}, {}},
      {"Resizing", {"tractor", "controls", "arrow", "silageFall"}, {"drive"}},
      {"LoadAnimal", {"target", "arrow", "controls", "slope", "unloading", "limit", "tractor", "joystik"}, {"missionCompleted"}},
      {"Animation", {"clip", "clips", "playAutomatically", "wrapMode"}, {}},
  });
}

}  // namespace
}  // namespace farm
