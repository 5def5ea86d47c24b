// The ad points of level 0 played through the real controls: on the desktop the facade's
// calls reach networks that never show anything; on the simulated phone the pause, the
// result and the next button show their networks' ads, and the level waits under them.
#include <gtest/gtest.h>

#include "engine/adnet/adnet.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using drivers::TrailerDriver;
using game::GameController;
using test::PlayWorld;

void tap(World& w, const std::string& path) {
  std::string error;
  ASSERT_TRUE(ui::tap(w, path, &error)) << error;
}

TEST(AdPoints, OnTheDesktopTheLevelPlaysThroughWithAdCallsOnly) {
  PlayWorld p(0, PlatformCode::DesktopEditor);
  TrailerDriver driver;
  const LevelOutcome r = drivers::playLevel(p.world, 0, &driver);
  ASSERT_TRUE(r.completed()) << drivers::describe(r);
  tap(p.world, "Canvas/ResultDialog/Next");
  test::runFrames(p.world, 3);
  EXPECT_EQ(p.world.buildIndex(), 2);
  EXPECT_EQ(p.log.eventsOf("ad"), std::vector<std::string>{"ad ShowChartboost"})
      << "on the desktop the result asks for no interstitial";
  EXPECT_EQ(p.log.eventsOf("adnet"), (std::vector<std::string>{"adnet audience initialize", "adnet chartboost show Default"}));
  EXPECT_TRUE(p.log.eventsOf("world").empty()) << "nothing ever covered the game";
  EXPECT_EQ(p.world.findByPath("AdOverlay"), nullptr);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

struct Phone : PlayWorld {
  adnet::AdNetworks* nets;
  std::vector<std::string> shown;
  static adnet::Plan plan() {
    adnet::Plan plan;
    plan.latency = 30;
    plan.autoclose = 60;
    return plan;
  }
  Phone() : PlayWorld(0, PlatformCode::Android, plan()), nets(&adnet::AdNetworks::of(world)) {}

  // Frames until the ad that comes up has gone again; its title, or "" when none came.
  std::string throughAd(int wait = 5) {
    for (int i = 0; i < wait && !nets->showing(); ++i) world.runFrame(test::kFrame);
    if (!nets->showing()) return "";
    const std::string title = nets->showingTitle();
    while (nets->showing()) world.runFrame(test::kFrame);
    return title;
  }
};

TEST(AdPoints, OnThePhoneThePauseTheResultAndNextShowAdsAndTheLevelWaitsUnderThem) {
  Phone p;
  // What the phone's menu does at its start.
  game::adstest* ads = game::adstest::Instance();
  ads->InitializeGoogleAdmobSDK();
  ads->Show_Admob_Banner();
  ads->Load_Admob_InterstitialAd();
  ads->InitChartboost();
  ads->InitializeVideoAds(false);
  ads->LoadFacebookInterstitial();
  ASSERT_TRUE(p.world.loadSceneNow(3));
  TrailerDriver driver;
  long long started = -1;
  for (long long f = 0; f < 60 * 60 && (started < 0 || f < started + 120); ++f) {
    driver.step(p.world);
    p.world.runFrame(test::kFrame);
    if (started < 0 && GameController::isstarted) started = f;
  }
  ASSERT_GE(started, 0) << "the level never started";

  // Pause: the first pause of a fresh store asks for the Audience Network interstitial.
  tap(p.world, "Canvas/Controls/Pause");
  for (int i = 0; i < 5 && !p.nets->showing(); ++i) p.world.runFrame(test::kFrame);
  ASSERT_TRUE(p.nets->showing());
  EXPECT_EQ(p.nets->showingTitle(), "Audience Network interstitial");
  GameObject& tractor = *p.world.findWithTag("Player");
  const Vec3 at = tractor.transform().position();
  const double unscaled = p.world.time().unscaledTime();
  const std::string timer = p.at("Canvas/TimerText").getComponent<ui::Text>()->text;
  test::runFrames(p.world, 30);
  EXPECT_TRUE(p.nets->showing());
  EXPECT_EQ(tractor.transform().position(), at);
  EXPECT_EQ(p.world.time().unscaledTime(), unscaled) << "the world clock stands still under the ad";
  EXPECT_EQ(p.at("Canvas/TimerText").getComponent<ui::Text>()->text, timer);
  EXPECT_EQ(p.throughAd(), "Audience Network interstitial");
  EXPECT_TRUE(p.at("Canvas/PauseDialog").activeInHierarchy()) << "the pause dialog waits under the ad";
  tap(p.world, "Canvas/PauseDialog/Resume");
  test::runFrames(p.world, 2);
  ASSERT_FALSE(GameController::IsGamePaused);

  // The drive goes on (the driver puts its fingers down again) to the result.
  const LevelOutcome r = drivers::runLevel(p.world, &driver);
  ASSERT_TRUE(r.completed()) << drivers::describe(r);
  ASSERT_TRUE(p.nets->showing() || (p.world.runFrame(test::kFrame), p.nets->showing()));
  EXPECT_EQ(p.nets->showingTitle(), "AdMob interstitial");
  // The stars count real time; under the ad they wait too.
  const auto starsShown = [&] {
    int n = 0;
    for (GameObject* o : p.world.findAllWithTag("Untagged")) n += o->name().rfind("Star", 0) == 0;
    return n;
  };
  const int stars = starsShown();
  test::runFrames(p.world, 40);
  EXPECT_EQ(starsShown(), stars);
  EXPECT_EQ(p.throughAd(), "AdMob interstitial");

  // Next: Chartboost comes up over the level selection.
  tap(p.world, "Canvas/ResultDialog/Next");
  EXPECT_EQ(p.throughAd(), "Chartboost interstitial");
  EXPECT_EQ(p.world.buildIndex(), 2);
  EXPECT_EQ(p.nets->bannersShown(), 1) << "the menu's banner stays up until the level selection hides it";

  const auto trace = p.log.eventsOf("ad");
  const std::vector<std::string> points = {"ad ShowFacebookInterstitial", "ad Show_Admob_InterstitialAd", "ad ShowChartboost"};
  std::vector<std::string> seen;
  for (const auto& e : trace)
    if (std::find(points.begin(), points.end(), e) != points.end()) seen.push_back(e);
  EXPECT_EQ(seen, points);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace
}  // namespace farm
