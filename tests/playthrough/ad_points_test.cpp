// The ad points of level 0 played through the real controls: on the desktop the facade's
// calls reach networks that never show anything; on the simulated phone the pause, the
// result and the next button show their networks' ads, and the level waits under them.
#include <gtest/gtest.h>

#include "drivers/frontend_driver.h"
#include "drivers/trailer_driver.h"
#include "engine/adnet/adnet.h"
#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "frontend/main_menu.h"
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
  game::MainMenuScene::startAds(*game::adstest::Instance());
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

TEST(AdPoints, TheBackKeyQuitsFromTheMenuOnlyWhenStartAppDeclinesIt) {
  const auto back = [](World& w) {
    w.get<Input>()->injectKey("Escape", true);
    w.runFrame(test::kFrame);
    w.get<Input>()->injectKey("Escape", false);
    w.runFrame(test::kFrame);
  };
  {
    PlayWorld p(std::nullopt, PlatformCode::DesktopEditor);
    ASSERT_TRUE(p.world.loadSceneNow(3));
    test::runFrames(p.world, 5);
    back(p.world);
    EXPECT_FALSE(p.world.application().quitRequested()) << "the back key never quits from inside a mission";
    p.world.loadScene(0);
    test::runFrames(p.world, 5);
    back(p.world);
    EXPECT_TRUE(p.world.application().quitRequested()) << "the desktop declines the press: the menu quits";
  }
  {
    PlayWorld p(std::nullopt, PlatformCode::Android, Phone::plan());
    ASSERT_TRUE(p.world.loadSceneNow(0));
    test::runFrames(p.world, 40);
    back(p.world);
    test::runFrames(p.world, 2);
    EXPECT_FALSE(p.world.application().quitRequested());
    EXPECT_EQ(adnet::AdNetworks::of(p.world).showingTitle(), "StartApp exit ad");
  }
}

// Each full-screen ad as it comes up, by title, whoever runs the frames.
class AdWatch final : public Subsystem {
 public:
  std::vector<std::string> shown;
  void endFrame(World& w) override {
    const bool now = adnet::AdNetworks::of(w).showing();
    if (now && !was_) shown.push_back(adnet::AdNetworks::of(w).showingTitle());
    was_ = now;
  }

 private:
  bool was_ = false;
};

TEST(AdPoints, TheWholeGameFromTheMenuOnTheDesktopMakesAdCallsOnly) {
  PlayWorld p(std::nullopt, PlatformCode::DesktopEditor);
  auto& watch = p.world.add(std::make_unique<AdWatch>());
  drivers::FrontEndDriver driver;
  const drivers::FrontEndRun run = driver.run(p.world);
  ASSERT_TRUE(run.ok()) << run.error;
  ASSERT_FALSE(run.levels.empty());
  const auto asked = p.log.eventsOf("ad");
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "ad InitializeGoogleAdmobSDK"), 0) << "the desktop's menu starts no network";
  EXPECT_GE(std::count(asked.begin(), asked.end(), "ad Hide_Admob_Banner"), 1);
  EXPECT_GE(std::count(asked.begin(), asked.end(), "ad ShowChartboost"), 1);
  EXPECT_TRUE(watch.shown.empty());
  EXPECT_TRUE(p.log.eventsOf("world").empty()) << "nothing ever covered the game";
  EXPECT_EQ(p.world.findByPath("AdOverlay"), nullptr);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

// Every point of the flow: the menu's start, the selection's load and its way back, the
// result, Next, pause and the main-menu button.
TEST(AdPoints, TheWholeGameFromTheMenuOnThePhoneShowsTheNetworksAdsAtTheirPoints) {
  PlayWorld p(std::nullopt, PlatformCode::Android, Phone::plan());
  auto& watch = p.world.add(std::make_unique<AdWatch>());
  drivers::FrontEndDriver driver;
  const drivers::FrontEndRun run = driver.run(p.world);
  ASSERT_TRUE(run.ok()) << run.error;
  // The first level: the selection's load (a video on a fresh store), the result, Next.
  ASSERT_GE(watch.shown.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(watch.shown.begin(), watch.shown.begin() + 3),
            (std::vector<std::string>{"Video ad", "AdMob interstitial", "Chartboost interstitial"}));
  // Loads alternate between the video and AdMob, one load per level played.
  const std::string nextLoad = run.levels.size() % 2 == 0 ? "Video ad" : "AdMob interstitial";
  adnet::AdNetworks& nets = adnet::AdNetworks::of(p.world);
  const auto waitAds = [&] {
    test::runFrames(p.world, 2);  // an ad asked for comes up at the start of a frame
    for (int i = 0; i < 600 && nets.showing(); ++i) p.world.runFrame(test::kFrame);
    test::runFrames(p.world, 40);  // the next interstitials load meanwhile
  };
  // Back to the menu: the selection hides the banner; the menu's start makes a new one.
  waitAds();
  tap(p.world, "Canvas/Back");
  test::runFrames(p.world, 3);
  waitAds();
  ASSERT_EQ(p.world.buildIndex(), 0);
  EXPECT_EQ(nets.bannersShown(), 1);
  // Play level 0 again: the selection's load takes the other network (the "tg" alternation).
  tap(p.world, "Canvas/Buttons/Play");
  test::runFrames(p.world, 3);
  tap(p.world, drivers::FrontEndDriver::levelButton(0));
  test::runFrames(p.world, 3);
  tap(p.world, "Canvas/Select");
  for (int i = 0; i < 600 && p.world.buildIndex() != 3; ++i) p.world.runFrame(test::kFrame);
  waitAds();
  for (int i = 0; i < 60 * 30 && !GameController::isstarted; ++i) p.world.runFrame(test::kFrame);
  // Pause, then the pause dialog's main-menu button: the Audience Network both times.
  tap(p.world, "Canvas/Controls/Pause");
  test::runFrames(p.world, 3);
  waitAds();
  tap(p.world, "Canvas/PauseDialog/MainMenu");
  test::runFrames(p.world, 3);
  waitAds();
  EXPECT_EQ(p.world.buildIndex(), 0);
  ASSERT_GE(watch.shown.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(watch.shown.end() - 3, watch.shown.end()),
            (std::vector<std::string>{nextLoad, "Audience Network interstitial", "Audience Network interstitial"}));
  const auto asked = p.log.eventsOf("ad");
  EXPECT_GE(std::count(asked.begin(), asked.end(), "ad InitializeGoogleAdmobSDK"), 3) << "each start of the menu";
  EXPECT_GE(std::count(asked.begin(), asked.end(), "ad Hide_Admob_Banner"), 3);
  EXPECT_EQ(nets.bannersShown(), 1);
  EXPECT_FALSE(nets.showing());
  EXPECT_FALSE(p.world.suspended());
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace
}  // namespace farm
