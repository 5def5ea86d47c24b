// The names scenes use for the front end's classes, spelled as the scenes spell them.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Each entry gives a class, then its fields, then its methods. Scenes refer to these by text, so a
// rename in C++ can compile and still break them; this list is what catches it. Spellings such as
// "UpgradePanal" and "Button_Rateus" must therefore stay as they are. Case counts too:
// LevelSelectionScript has a field "BackButton" and a method "backButton". An empty list, as for
// LevelsScroll, asks for no methods.
TEST(FrontEndNames, EveryClassFieldAndMethodTheScenesUseIsRegistered) {
  test::expectRegistered({
      {"MainMenuScene",
       {"click", "HelpButton"},
       {"Playbutton", "Exitbutton", "Button_Rateus", "MoreAppsLink", "Shopbutton", "Helpbutton"}},
      {"NewLevelSelection",
       {"Levels", "Loading", "i", "locks", "click"},
       {"SetLock", "Leftbutton", "Rightbutton", "SelectLevel", "CheckLevelIslocked", "loadnow", "selectButton", "BackButton"}},
      {"LevelsScroll", {"levels", "scroller"}, {}},
      {"LevelSelectionScript",
       {"Levels", "i", "locks", "BackButton", "touch", "Loading", "images", "set1", "set2"},
       {"SetLock", "CheckLevelIslocked", "selectLevel", "delayLoad", "swap", "backButton"}},
      {"GunSelection",
       {"CashyouHave", "Locked", "buyButton", "Guns", "Specs", "buttonClick", "cameraDistance", "cameraOffset", "CarPrice",
        "UpgradeButton", "UpgradePanal", "Totalcash", "BodyRenders"},
       {"RightButtonClicked", "LeftButtonClick", "BuyButton", "CheckLocked", "SelectButton", "BackButton"}},
      {"VehicleSelectionOld",
       {"Vehicles", "Loading", "Locks", "click"},
       {"Leftbutton", "Rightbutton", "SelectButton", "BackButton"}},
      {"CarPosition", {"done"}, {"reset"}},
  });
}

}  // namespace
}  // namespace farm
