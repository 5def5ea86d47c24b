// The names scenes and calls by name rely on, spelled as the scenes spell them, and the
// progress store's keys and defaults.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/prefs/pref_store.h"
#include "level/progress_store.h"
#include "support/fixtures.h"

namespace farm {
namespace {

TEST(LevelNames, EveryClassFieldAndMethodTheScenesUseIsRegistered) {
  test::registerAllTypes();
  // Each row holds a class, its fields and its methods. Odd spellings such as PauseDialoge and
  // TimerDispaly have to stay, because the lookup is by exact string; correcting one here or in
  // the class alone would break the match with the scenes. Forever lists no members and only has
  // to be registered.
  const std::vector<test::RegisteredClass> table = {
      {"GameController",
       {"Message", "type_sound", "objective", "PauseButton", "PauseDialoge", "GameControls", "fader", "Cars", "TimeGameOver",
        "ScoreGameOver", "GameOverDialoge", "GameOverImage", "Nextbutton", "GameOver", "stars"},
       {"objectiveTyping", "hideObjective", "OnandOffLights", "ActiveSelectedCar", "PauseGame", "ResumeGame", "Disappear",
        "RestartGame", "NextButton", "MainMenuButton", "CrashSoundPlay", "GameOverMessage", "activeStar0", "activeStar1",
        "activeStar2"}},
      {"StarChain", {"controller", "interval"}, {"run"}},
      {"Timer", {"timeDelay", "TimerDispaly"}, {"reset", "SetTimeDuration", "pause", "resume"}},
      {"Forever", {}, {}},
      {"loadingMovement", {"car", "move"}, {"stop"}},
      {"adstest",
       {"AdmobAppID", "AdmobBannerId", "AdmobIntertestialID", "VideoAdId", "interstitial_AudienceNetwork"},
       {"InitializeGoogleAdmobSDK", "InitializeVideoAds", "Show_Admob_Banner", "Hide_Admob_Banner", "Load_Admob_InterstitialAd",
        "Show_Admob_InterstitialAd", "LoadFacebookInterstitial", "ShowFacebookInterstitial", "InitChartboost", "ShowChartboost",
        "Show_startApp"}},
  };
  test::expectRegistered(table);
  // The message is sent by name with an int result id, so the registered argument kind has to be
  // Int.
  EXPECT_EQ(Registry::instance().find(std::string_view("GameController"))->method("GameOverMessage")->arg, MethodInfo::Arg::Int);
}

TEST(ProgressStore, KeysAndReadersDefaults) {
  test::registerAllTypes();
  World w;
  w.add(PrefStore::openInMemory());
  game::ProgressStore store(w);
  EXPECT_EQ(game::keys::Car(0), "Car0");
  EXPECT_EQ(game::keys::Car(12), "Car12");
  EXPECT_STREQ(game::keys::GunPass, "Gun Pass");
  EXPECT_EQ(store.getInt(game::keys::levels, game::kLevelsDefaultAtSelection), 0);
  // The same unset key gives 0 above and 1 here: the default belongs to the caller, and reading
  // with one does not store it.
  EXPECT_EQ(store.getInt(game::keys::levels, game::kLevelsDefaultAtSuccess), 1);
  EXPECT_EQ(store.getInt(game::keys::Score), 0);
  EXPECT_EQ(store.getString(game::keys::Carname), "");
  store.setInt(game::keys::level, 5);
  store.setString(game::keys::GunName, "Tractor");
  store.save();
  EXPECT_EQ(w.get<PrefStore>()->dirtyCount(), 0u);
  // A new ProgressStore on the same world sees the write, so the values live in the world's
  // PrefStore and not in the wrapper.
  EXPECT_EQ(game::ProgressStore(w).getInt(game::keys::level), 5) << "a write is seen by every later reader";
  EXPECT_EQ(game::ProgressStore(w).getString(game::keys::GunName), "Tractor");
}

TEST(ProgressStore, AWorldWithoutAStoreGetsOneInMemoryWithAWarning) {
  test::registerAllTypes();
  World w;
  Log::Capture log;
  Log::setQuiet(true);
  // This temporary is gone after the line, yet the value is read back below through another one,
  // because the store it caused to be made stays in the world.
  game::ProgressStore(w).setInt(game::keys::Score, 1000);
  Log::setQuiet(false);
  EXPECT_TRUE(log.hasMessage("no preference store"));
  ASSERT_NE(w.get<PrefStore>(), nullptr);
  EXPECT_EQ(game::ProgressStore(w).getInt(game::keys::Score), 1000);
}

}  // namespace
}  // namespace farm
