// The ad facade's single instance across scene loads, and its operations' records.
#include <gtest/gtest.h>

#include "ads/adstest.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using game::adstest;

// Scenes are numbered in the order added: 0 menu, 1 shop, 2 selection, 3 mission. Only the menu
// brings a facade, so a facade seen in any other scene has been carried over.
struct Menus {
  World world;
  test::CodeScenes scenes;
  Menus() {
    test::registerAllTypes();
    scenes.add("menu", [](World& w) { w.createObject("Ads").addComponent<adstest>().AdmobAppID = "menu"; });
    scenes.add("shop", [](World&) {});
    scenes.add("selection", [](World&) {});
    scenes.add("mission", [](World&) {});
    world.setSceneSource(&scenes);
  }
  int facades() const {
    int n = 0;
    // A duplicate already marked destroyed may still be listed among the roots, so it is not
    // counted.
    for (GameObject* o : world.rootObjects()) n += o->getComponent<adstest>() && !o->isDestroyed();
    return n;
  }
};

TEST(AdFacade, ReturningToTheMenuLeavesTheFirstFacadeTheOnlyOne) {
  Menus m;
  m.world.loadSceneNow(0);
  test::runFrames(m.world, 1);
  adstest* first = adstest::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->gameObject().getComponent<game::InterstitialAdScene>(), nullptr)
      << "a menu scene that left the companion out still gets one";
  // Covers a return from another scene (3 to 0, 1 to 0) and, at the end, the menu loaded on top of
  // itself.
  for (int index : {2, 3, 0, 1, 0, 0}) {
    m.world.loadScene(index);
    test::runFrames(m.world, 2);
    EXPECT_EQ(m.facades(), 1) << "scene " << index;
    EXPECT_EQ(adstest::Instance(), first) << "scene " << index;
  }
}

// What the app does before the first scene: the menu's own facade, loaded later, is then
// the duplicate.
TEST(AdFacade, TheAppsFacadeServesAMissionStartedDirectlyAndOutlivesTheMenusCopy) {
  Menus m;
  adstest& made = game::createAdFacade(m.world);
  EXPECT_EQ(adstest::Instance(), &made);
  m.world.loadSceneNow(3);
  test::runFrames(m.world, 1);
  EXPECT_EQ(adstest::Instance(), &made);
  m.world.loadScene(0);
  test::runFrames(m.world, 2);
  EXPECT_EQ(m.facades(), 1);
  EXPECT_EQ(adstest::Instance(), &made);
}

TEST(AdFacade, IsGoneWithItsWorld) {
  {
    // The block ends the world before the checks below, which need the static instance to have
    // been cleared along with it.
    Menus m;
    game::createAdFacade(m.world);
    ASSERT_NE(adstest::Instance(), nullptr);
  }
  EXPECT_EQ(adstest::Instance(), nullptr);
  Log::Capture log;
  Log::setQuiet(true);
  EXPECT_EQ(adstest::reach("ShowChartboost"), nullptr);
  // Asked twice on purpose: both calls give null, but the skipped operation is reported only once.
  EXPECT_EQ(adstest::reach("ShowChartboost"), nullptr);
  Log::setQuiet(false);
  int reports = 0;
  for (const auto& msg : log.messages()) reports += msg.find("ShowChartboost skipped") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST(AdFacade, EachOperationRecordsItselfInOrder) {
  Menus m;
  adstest& ads = game::createAdFacade(m.world);
  // Starts after the facade is made, so events from its creation stay out of the list.
  Log::Capture log;
  ads.InitializeGoogleAdmobSDK();
  ads.Show_Admob_Banner();
  ads.Load_Admob_InterstitialAd();
  ads.InitChartboost();
  ads.InitializeVideoAds(false);
  ads.LoadFacebookInterstitial();
  ads.HandleOnAdClosed(nullptr, {});
  m.world.startRoutine(ads, ads.displayvideoads());
  // Eight calls give nine events because HandleOnAdClosed starts the next load itself. "ad
  // displayvideoads" is there without a frame having run, so startRoutine carries a routine to its
  // first wait at once.
  EXPECT_EQ(log.eventsOf("ad"),
            (std::vector<std::string>{"ad InitializeGoogleAdmobSDK", "ad Show_Admob_Banner", "ad Load_Admob_InterstitialAd",
                                      "ad InitChartboost", "ad InitializeVideoAds false", "ad LoadFacebookInterstitial",
                                      "ad HandleOnAdClosed", "ad Load_Admob_InterstitialAd", "ad displayvideoads"}));
  EXPECT_STREQ(adstest::RewardedPlacementId, "rewardedVideo");
}

}  // namespace
}  // namespace farm
