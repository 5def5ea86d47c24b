// The facade over the simulated phone's networks: plans against the calls and events they
// produce, the Audience Network companion's log, and the menu's returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ads/adstest.h"
#include "engine/adnet/adnet.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/input/input.h"
#include "engine/ui/script_player.h"
#include "engine/ui/ui.h"
#include "frontend/main_menu.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using game::adstest;

// A phone (or the desktop) with the facade and a menu object holding the back-key plugin.
struct Phone {
  // Declared before `world`, so it is built first and destroyed last: what the world logs while it
  // is set up and torn down still finds the capture in place.
  Log::Capture log;
  World world;
  // `nets` and `ads` point at objects that belong to `world`; the constructor fills both, and
  // neither may be used once the world is gone.
  adnet::AdNetworks* nets = nullptr;
  adstest* ads = nullptr;
  std::vector<std::string> shown;  // "title (caption)" of each ad as it came up
  std::vector<int> rewards;        // results the rewarded video's callback heard

  // "desktop" is not a plan but a platform: the world then gets its ordinary networks from `of`,
  // and nothing is simulated. Every other text goes through parsePlan and replaces them with the
  // simulated phone's.
  explicit Phone(const std::string& plan) {
    test::registerAllTypes();
    Log::setQuiet(true);
    world.screen() = {800, 480};
    world.application().setPlatform(plan == "desktop" ? PlatformCode::DesktopEditor : PlatformCode::Android);
    ui::installUi(world);
    if (plan == "desktop") {
      nets = &adnet::AdNetworks::of(world);
    } else {
      std::string error;
      auto p = adnet::parsePlan(plan, error);
      // Throwing ends the test with parsePlan's own message; going on would dereference an empty
      // plan.
      if (!p) throw std::runtime_error(error);
      nets = &adnet::AdNetworks::simulate(world, *p);
    }
    ads = &game::createAdFacade(world);
    // The plugin sits on an object of its own, and that object's name turns up in the events:
    // "adnet startapp back Menu taken" is about this "Menu".
    world.createObject("Menu").addComponent<game::StartAppBackPlugin>();
  }
  // The quiet flag is static and outlives the phone, so it is put back for the tests that follow.
  ~Phone() { Log::setQuiet(false); }

  void frame() {
    // An ad is recorded on the change from not showing to showing across one runFrame. An ad that
    // stays up for many frames therefore counts once, and one that was already up before the frame
    // is not counted again.
    const bool was = nets->showing();
    world.runFrame(test::kFrame);
    if (nets->showing() && !was) {
      const std::string caption = nets->showingCaption();
      shown.push_back(nets->showingTitle() + (caption.empty() ? "" : " (" + caption + ")"));
    }
  }

  // What the main menu does at its start on the phone.
  void menuStart() { game::MainMenuScene::startAds(*ads); }

  // Turns a step's word into the call or input it stands for. The two video operations return
  // routines, so they are handed to the world to run rather than merely called. The back key's
  // press and release are separate words so that a case can hold the key over a frame, and an
  // unknown word throws, so a misspelt step cannot pass as a step that did nothing.
  void act(const std::string& op) {
    Input& in = *world.get<Input>();
    if (op == "menu") menuStart();
    else if (op == "admob") ads->Show_Admob_InterstitialAd();
    else if (op == "audience") ads->ShowFacebookInterstitial();
    else if (op == "chartboost") ads->ShowChartboost();
    else if (op == "hide") ads->Hide_Admob_Banner();
    else if (op == "video") world.startRoutine(*ads, ads->displayvideoads());
    else if (op == "rewarded")
      world.startRoutine(*ads, ads->ShowRewardedAd([this](game::ShowResult r) { rewards.push_back(static_cast<int>(r)); }));
    else if (op == "back down") in.injectKey("Escape", true);
    else if (op == "back up") in.injectKey("Escape", false);
    else if (op == "close" || op == "click") {
      std::string error;
      // The tap goes through the overlay's real controls, found by path. If no ad is up the tap
      // fails and its error is thrown, so a case whose ad came too late stops here.
      if (!ui::tap(world, op == "close" ? "AdOverlay/Close" : "AdOverlay/Ad", &error)) throw std::runtime_error(error);
    } else throw std::runtime_error("no op " + op);
  }

  // Events of the ad kinds and the world's, without frame and time, in order.
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    // A log line holds frame, time and kind, then the details. Dropping the first two lets the
    // cases compare text that does not depend on when a thing happened; order is kept because the
    // lines are taken as logged.
    for (const std::string& line : log.events()) {
      std::istringstream in(line);
      std::string frame, time, kind;
      in >> frame >> time >> kind;
      // Kinds outside this list are left out, so events from the interface or input cannot disturb
      // the cases. "fault" is let through so that a fault shows up in the printed trace when an
      // order check fails.
      if (kind != "ad" && kind != "adnet" && kind != "adfallback" && kind != "world" && kind != "fault") continue;
      // Cuts at the first place where the kind's text occurs, so the kind itself stays: a line of
      // frame, time and "adnet video ready" becomes "adnet video ready".
      out.push_back(line.substr(line.find(kind)));
    }
    return out;
  }
};

// `want` appears in `have` in this order (other lines may come between).
testing::AssertionResult inOrder(const std::vector<std::string>& have, const std::vector<std::string>& want) {
  // `at` is the first entry not yet used up. Each match moves it past itself, so a line wanted
  // twice must be there twice: with have = a, b, a and want = a, a the first match sets `at` to 1,
  // the second is found at 2 and sets it to 3. An empty `want` succeeds.
  size_t at = 0;
  for (const std::string& w : want) {
    // Whole lines are compared, so "adnet admob interstitial.load" does not match "adnet admob
    // interstitial.loaded".
    auto it = std::find(have.begin() + static_cast<long>(at), have.end(), w);
    if (it == have.end()) {
      std::string all;
      for (const auto& h : have) all += "\n  " + h;
      return testing::AssertionFailure() << "\"" << w << "\" missing (or out of order) in:" << all;
    }
    at = static_cast<size_t>(it - have.begin()) + 1;
  }
  return testing::AssertionSuccess();
}

// Counts whole lines only, as inOrder does; a line that merely contains the text adds nothing.
int count(const std::vector<std::string>& have, const std::string& line) {
  return static_cast<int>(std::count(have.begin(), have.end(), line));
}

// One row is a script for a fresh phone and what must come of it. `shown` must match completely,
// `events` and `messages` only in order with anything between, while `once` and `never` catch the
// repeats and strays that an ordered search would let by.
struct Case {
  const char* name;
  const char* plan;
  std::vector<std::pair<int, std::string>> steps;  // before frame N, do this
  int frames;
  std::vector<std::string> shown;     // the ads that came up, in order
  std::vector<std::string> events;    // in this order
  std::vector<std::string> once;      // exactly once
  std::vector<std::string> never;     // events or log messages that must not appear
  std::vector<std::string> messages;  // the engine log, in this order
  // Checked in both directions: a row that leaves it out requires that the game does not quit.
  bool quits = false;
};

// These captions name the reason for a fallback. They are expected inside the parentheses that
// Phone::frame puts after the title, so the rows tell an Audience Network ad shown as a fallback
// from one asked for directly, which has no caption.
const std::string kFallback = "AdMob not loaded \u2192 Audience Network";
const std::string kVideoFallback = "Video ad not ready \u2192 Audience Network";

// Frame numbers in the rows follow from the plan. With latency=5 a load begun at frame 0 is ready
// before a show at frame 10. With latency=30 the shows at 5 and 15 come too early and the one at
// 35 finds its ad. Where an ad opens at 10 and closes itself after 4 frames, the next load is
// still under way at 17, so that request does nothing. Changing a latency or autoclose means
// moving the steps too.
TEST(AdPlans, CallsAndEventsTheyProduce) {
  // The AdMob rows rest on one cycle: closing an interstitial runs HandleOnAdClosed, which asks
  // for a new load, so the old object is destroyed before the next is created. A failed load has
  // no such follow-up, which is why the row for failures expects exactly one load from each
  // network after 60 frames. The rewarded row asks at frame 1 and starts the services only at
  // frame 4, so its routine has to wait in between.
  const std::vector<Case> cases = {
      {"AdMob shown, closed with its button, reloaded",
       "fill,latency=5,autoclose=0",
       {{0, "menu"}, {10, "admob"}, {15, "close"}},
       30,
       {"AdMob interstitial"},
       {"ad Show_Admob_InterstitialAd", "adnet admob interstitial.show", "world suspended", "adnet admob interstitial.opened",
        "world resumed", "adnet admob interstitial.closed", "ad HandleOnAdClosed", "ad Load_Admob_InterstitialAd",
        "adnet admob interstitial.destroy", "adnet admob interstitial.create", "adnet admob interstitial.load",
        "adnet admob interstitial.loaded"},
       {"ad HandleOnAdClosed"},
       {"adfallback Show_Admob_InterstitialAd ShowFacebookInterstitial"},
       {}},
      {"AdMob failing falls back to the Audience Network",
       "fill,admob=fail,latency=5,autoclose=4",
       {{0, "menu"}, {10, "admob"}, {11, "click"}},
       30,
       {"Audience Network interstitial (" + kFallback + ")"},
       {"adnet admob interstitial.failed Network\\ Error", "ad Show_Admob_InterstitialAd",
        "adfallback Show_Admob_InterstitialAd ShowFacebookInterstitial", "adnet audience interstitial.show",
        "adnet audience interstitial.impression", "adnet audience interstitial.closed", "adnet audience interstitial.dispose",
        "adnet audience interstitial.create", "adnet audience interstitial.load"},
       {},
       {"info: Interstitial activity destroyed without being closed first."},
       {"info: Interstitial ad loaded.", "info: Interstitial ad logged impression.", "info: Interstitial ad clicked.",
        "info: Interstitial ad did close.", "info: Interstitial ad loaded."}},
      {"nothing initialised (a mission started directly): nothing shows, nothing faults",
       "fill,latency=5",
       {{1, "admob"}, {2, "audience"}, {3, "chartboost"}, {4, "video"}, {5, "hide"}},
       20,
       {},
       {"ad Show_Admob_InterstitialAd", "adfallback Show_Admob_InterstitialAd ShowFacebookInterstitial",
        "ad ShowFacebookInterstitial", "ad ShowChartboost", "adnet chartboost show Default",
        "adnet chartboost failed Default No\\ ad\\ cached", "ad displayvideoads",
        "adfallback displayvideoads ShowFacebookInterstitial", "ad Hide_Admob_Banner"},
       {},
       {"world suspended"},
       {}},
      {"video ready: the video shows and plays out",
       "fill,latency=5,autoclose=4",
       {{0, "menu"}, {12, "video"}},
       30,
       {"Video ad"},
       {"adnet video initialized", "adnet video ready", "ad displayvideoads", "adnet video show default",
        "adnet video result default finished", "adnet video ready"},
       {},
       {"adfallback displayvideoads ShowFacebookInterstitial"},
       {}},
      {"video not ready falls back to the Audience Network",
       "fill,video=none,latency=5,autoclose=4",
       {{0, "menu"}, {10, "video"}},
       30,
       {"Audience Network interstitial (" + kVideoFallback + ")"},
       {"ad displayvideoads", "adfallback displayvideoads ShowFacebookInterstitial", "adnet audience interstitial.show"},
       {},
       {"adnet video show default"},
       {}},
      {"the rewarded video waits for the service to be initialised, then shows and calls back",
       "fill,latency=5,autoclose=4",
       {{1, "rewarded"}, {4, "menu"}},
       25,
       {"Rewarded video"},
       {"ad ShowRewardedAd rewardedVideo", "adnet video initialize live", "adnet video initialized",
        "adnet video show rewardedVideo", "adnet video result rewardedVideo finished"},
       {"adnet video show rewardedVideo"},
       {},
       {}},
      {"two pauses within a load's latency show nothing; the next one, loaded, shows",
       "fill,latency=30,autoclose=4",
       {{0, "menu"}, {5, "admob"}, {15, "audience"}, {35, "admob"}},
       45,
       {"AdMob interstitial"},
       {"ad Show_Admob_InterstitialAd", "adfallback Show_Admob_InterstitialAd ShowFacebookInterstitial",
        "ad ShowFacebookInterstitial", "adnet admob interstitial.loaded", "ad Show_Admob_InterstitialAd",
        "adnet admob interstitial.show", "world suspended"},
       {"world suspended", "adnet admob interstitial.show"},
       {},
       {}},
      {"a failed load is not retried",
       "fill,admob=fail,audience=fail,latency=5",
       {{0, "menu"}, {30, "admob"}},
       60,
       {},
       {"adnet admob interstitial.failed Network\\ Error", "adnet audience interstitial.failed No\\ fill"},
       {"adnet admob interstitial.load", "adnet audience interstitial.load", "adnet admob interstitial.failed Network\\ Error",
        "adnet audience interstitial.failed No\\ fill"},
       {"world suspended"},
       {"info: Interstitial ad failed to load with error: No fill"}},
      {"Chartboost shows what it cached, and caches the next",
       "fill,latency=5,autoclose=4",
       {{0, "menu"}, {10, "chartboost"}},
       30,
       {"Chartboost interstitial"},
       {"adnet chartboost cache Default", "adnet chartboost cached Default", "ad ShowChartboost",
        "adnet chartboost displayed Default", "adnet chartboost closed Default", "adnet chartboost cache Default",
        "adnet chartboost cached Default"},
       {},
       {},
       {}},
      {"Chartboost failing shows nothing",
       "fill,chartboost=fail,latency=5",
       {{0, "menu"}, {10, "chartboost"}},
       30,
       {},
       {"adnet chartboost failed Default Internet\\ unavailable", "adnet chartboost show Default",
        "adnet chartboost failed Default No\\ ad\\ cached"},
       {},
       {"world suspended"},
       {}},
      {"the back key taken: the exit ad",
       "fill,latency=5,autoclose=4",
       {{10, "back down"}, {11, "back up"}},
       25,
       {"StartApp exit ad"},
       {"adnet startapp init", "adnet startapp load", "adnet startapp back Menu taken", "world suspended",
        "adnet startapp closed"},
       {},
       {},
       {},
       false},
      {"the back key declined: the game quits",
       "fill,startapp=decline,latency=5",
       {{10, "back down"}, {11, "back up"}},
       13,
       {},
       {"adnet startapp back Menu declined"},
       {},
       {"world suspended"},
       {},
       true},
      {"back on the Audience Network ad takes it down unclosed; the game does not quit",
       "fill,admob=none,latency=5,autoclose=0",
       {{0, "menu"}, {10, "admob"}, {20, "back down"}, {21, "back up"}},
       30,
       {"Audience Network interstitial (" + kFallback + ")"},
       {"adnet audience interstitial.show", "world suspended", "world resumed", "adnet audience interstitial.activity-destroyed"},
       {},
       {"adnet audience interstitial.closed", "info: Interstitial ad did close.", "adnet startapp back Menu taken",
        "adnet startapp back Menu declined"},
       {"info: Interstitial activity destroyed without being closed first.", "info: Game should resume."},
       false},
      {"two show requests with one loaded show it once; one while the next loads does nothing",
       "fill,admob=none,latency=5,autoclose=4",
       {{0, "menu"}, {10, "audience"}, {10, "audience"}, {17, "audience"}},
       24,
       {"Audience Network interstitial"},
       {"adnet audience interstitial.show", "adnet audience interstitial.closed", "adnet audience interstitial.load",
        "ad ShowFacebookInterstitial"},
       {"adnet audience interstitial.show", "world suspended"},
       {},
       {}},
      {"desktop: the calls are recorded, nothing loads or shows, the back key quits",
       "desktop",
       {{0, "menu"}, {10, "admob"}, {11, "audience"}, {12, "chartboost"}, {13, "video"}, {14, "back down"}, {15, "back up"}},
       17,
       {},
       {"ad InitializeGoogleAdmobSDK", "adnet admob initialize", "adnet admob banner.create", "adnet admob banner.load",
        "adnet admob banner.show", "adnet admob interstitial.create", "adnet admob interstitial.load",
        "adnet chartboost cache Default", "adnet video initialize live", "adnet audience interstitial.load",
        "ad Show_Admob_InterstitialAd", "adfallback Show_Admob_InterstitialAd ShowFacebookInterstitial",
        "adnet startapp back Menu declined"},
       {},
       {"adnet admob interstitial.loaded", "adnet audience interstitial.loaded", "world suspended"},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own world, facade and log, so no loaded ad or pending answer reaches the
    // next one.
    Phone p(c.plan);
    for (int f = 0; f < c.frames; ++f) {
      // Steps due now run before the frame, in the order of the row. Several may share a frame, as
      // the two "audience" requests at 10 do. A step numbered at or past `frames` would not run.
      for (const auto& [at, op] : c.steps)
        if (at == f) p.act(op);
      p.frame();
      // Only a case that expects to quit stops early. The others play all their frames, and an
      // unexpected quit is caught by the comparison below.
      if (c.quits && p.world.application().quitRequested()) break;
    }
    const std::vector<std::string> trace = p.trace();
    EXPECT_EQ(p.shown, c.shown);
    EXPECT_TRUE(inOrder(trace, c.events));
    for (const std::string& line : c.once) EXPECT_EQ(count(trace, line), 1) << line;
    for (const std::string& line : c.never) {
      EXPECT_EQ(count(trace, line), 0) << line;
      // `never` mixes events and engine messages, so each line is looked for in both places; in
      // the one where it does not belong it simply finds nothing.
      EXPECT_FALSE(p.log.hasMessage(line)) << line;
    }
    EXPECT_TRUE(inOrder(p.log.messages(), c.messages));
    EXPECT_EQ(p.world.application().quitRequested(), c.quits);
    // Tied to the word "rewarded" in the case's name, so a rewarded case has to keep it there. The
    // callback must have been heard exactly once, with Finished.
    if (std::string(c.name).find("rewarded") != std::string::npos) {
      EXPECT_EQ(p.rewards, std::vector<int>{static_cast<int>(game::ShowResult::Finished)});
    }
    EXPECT_TRUE(p.log.eventsOf("fault").empty());
    // rfind with position 0 matches only at the very start, so this refuses messages of the error
    // level alone. "info: Interstitial ad failed to load with error: No fill" contains the word
    // further on and passes.
    for (const std::string& m : p.log.messages()) EXPECT_EQ(m.rfind("error:", 0), std::string::npos) << m;
  }
}

// The menu scene of the phone: the facade with its companion, and the start-up calls.
class PhoneMenu : public Behaviour {
 public:
  // Runs again on each return to the menu, and each time on the facade that survived the first
  // visit. That repetition is what could pile up banners and interstitials.
  void start() override {
    if (adstest* ads = adstest::Instance()) game::MainMenuScene::startAds(*ads);
  }
};

TEST(AdPlans, ThreeReturnsToTheMenuLeaveOneFacadeOneBannerOneInterstitial) {
  // The registry outlives the test, so the static makes sure the type is added once even if the
  // test is repeated in the same process.
  static const bool once = [] {
    Registry::instance().add<PhoneMenu, Behaviour>("PhoneMenu");
    return true;
  }();
  (void)once;
  test::registerAllTypes();
  Log::Capture log;
  Log::setQuiet(true);
  World world;
  world.application().setPlatform(PlatformCode::Android);
  ui::installUi(world);
  adnet::Plan plan;
  plan.latency = 30;  // longer than a visit: every old load is still under way when the menu returns
  auto& nets = adnet::AdNetworks::simulate(world, plan);
  test::CodeScenes scenes;
  // Scenes are loaded by index in the order they are added: 0 is the menu, 1 the level selection.
  // The menu scene brings its own facade and companion each time, so every return offers a
  // duplicate that has to go.
  scenes.add("menu", [](World& w) {
    GameObject& o = w.createObject("Ads");
    o.addComponent<adstest>();
    o.addComponent<game::InterstitialAdScene>();
    w.createObject("Menu").addComponent<PhoneMenu>();
  });
  // Left empty, so whatever ad objects remain during this scene have outlived the menu.
  scenes.add("level selection", [](World&) {});
  world.setSceneSource(&scenes);
  world.loadSceneNow(0);
  test::runFrames(world, 10);
  adstest* first = adstest::Instance();
  ASSERT_NE(first, nullptr);
  // Taken once and used after three more menu loads, which holds only because the first facade's
  // object, companion included, is the one that survives.
  auto* companion = first->gameObject().getComponent<game::InterstitialAdScene>();
  // A round takes 5 + 10 = 15 frames against a latency of 30, so the menu starts at about frames
  // 0, 15, 30 and 45. The answers to the first two loads fall due before the loop ends at about
  // 55, while the load of the last visit is not due until about 75.
  for (int visit = 0; visit < 3; ++visit) {
    world.loadScene(1);
    test::runFrames(world, 5);
    world.loadScene(0);
    test::runFrames(world, 10);
  }
  EXPECT_EQ(adstest::Instance(), first);
  int facades = 0, companions = 0;
  for (GameObject* o : world.rootObjects()) {
    // The comparison adds 0 or 1 per root object, so two facades on separate objects would give 2.
    facades += o->getComponent<adstest>() != nullptr;
    companions += o->getComponent<game::InterstitialAdScene>() != nullptr;
  }
  EXPECT_EQ(facades, 1);
  EXPECT_EQ(companions, 1);
  // The old loads' answers have come in meanwhile; they must not count for the newest one.
  EXPECT_FALSE(companion->isLoaded);
  EXPECT_FALSE(first->interstitial->isLoaded());
  // Takes the run from about frame 55 to 95, past the due time of the newest load at about 75.
  test::runFrames(world, 40);
  EXPECT_EQ(nets.bannersShown(), 1);
  int strips = 0;
  // Looks for the banner's own objects by name, as a check apart from the networks' count: a strip
  // left behind by a destroyed banner would show here.
  for (GameObject* o : world.findAllWithTag("Untagged")) strips += o->name() == "Banner";
  EXPECT_EQ(strips, 1);
  const auto trace = log.eventsOf("adnet");
  const auto n = [&](const std::string& line) { return count(trace, line); };
  // Creates minus destroys is the number still alive. Four menu starts that each made a banner
  // would need three destroys to leave 1.
  EXPECT_EQ(n("adnet admob banner.create") - n("adnet admob banner.destroy"), 1);
  EXPECT_EQ(n("adnet admob interstitial.create") - n("adnet admob interstitial.destroy"), 1);
  EXPECT_EQ(n("adnet audience interstitial.create") - n("adnet audience interstitial.dispose"), 1);
  EXPECT_EQ(n("adnet admob interstitial.loaded"), 1) << "only the newest interstitial's load answers";
  EXPECT_EQ(n("adnet audience interstitial.loaded"), 1);
  EXPECT_TRUE(companion->isLoaded);
  EXPECT_TRUE(first->interstitial->isLoaded());
  Log::setQuiet(false);
}

TEST(AdPlans, TheAppsFacadeCarriesTheBuildsIdsAndItsCompanion) {
  test::registerAllTypes();
  game::AdSettings ids;
  std::string error;
  // Reads the settings file from the source tree, so an edit that breaks that file fails here.
  ASSERT_TRUE(game::loadAdSettings(std::string(FARM_SOURCE_DIR) + "/assets/ads.json", ids, error)) << error;
  EXPECT_FALSE(ids.interstitial_AudienceNetwork.empty());
  // The settings are held outside any world and must be in place before createAdFacade, which
  // copies the ids onto the new facade.
  game::setBuildAdSettings(ids);
  World world;
  adstest& made = game::createAdFacade(world);
  EXPECT_EQ(made.AdmobAppID, ids.AdmobAppID);
  EXPECT_EQ(made.AdmobBannerId, ids.AdmobBannerId);
  EXPECT_EQ(made.AdmobIntertestialID, ids.AdmobIntertestialID);
  EXPECT_EQ(made.VideoAdId, ids.VideoAdId);
  EXPECT_EQ(made.interstitial_AudienceNetwork, ids.interstitial_AudienceNetwork);
  EXPECT_NE(made.gameObject().getComponent<game::InterstitialAdScene>(), nullptr);
  EXPECT_EQ(made.gameObject().getComponent<game::StartAppBackPlugin>(), nullptr)
      << "the back key's plugin belongs to the menu only";
  // Put back to empty settings, since they would otherwise reach facades made by later tests in
  // the process.
  game::setBuildAdSettings({});
  // A damaged settings file is named, key and all.
  const std::string bad = testing::TempDir() + "ads_bad.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadAdSettings opens it. The value 7 is valid JSON but not a string.
  std::ofstream(bad) << R"({"AdmobAppID": 7})";
  EXPECT_FALSE(game::loadAdSettings(bad, ids, error));
  EXPECT_NE(error.find("\"AdmobAppID\" must be a string"), std::string::npos) << error;
}

}  // namespace
}  // namespace farm
