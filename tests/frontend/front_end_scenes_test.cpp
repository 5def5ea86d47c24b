// The game's own menu, level selection and shop scenes, played headless through their
// buttons as the app runs them; and the whole game from the menu by the front-end driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/adstest.h"
#include "app/cli/options.h"
#include "app/cli/setup.h"
#include "drivers/frontend_driver.h"
#include "engine/adnet/adnet.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/scenes.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "level/game_controller.h"
#include "level/progress_store.h"
#include "support/fixtures.h"

namespace farm {
namespace {

namespace keys = game::keys;

// The game's build, started as the app starts it: no facade until the menu brings one.
struct Game {
  // Declared before the world, so it is destroyed after it and captures from before the world is
  // built until after it is gone.
  Log::Capture log;
  World world;
  PrefStore* store = nullptr;
  std::unique_ptr<SceneFiles> scenes;

  // Each Game gets its own in-memory store, so progress starts empty and nothing carries over
  // between tests. The build file decides which scenes exist; one that does not load throws with
  // the loader's reason.
  explicit Game(PlatformCode platform = PlatformCode::DesktopEditor,
                std::string buildFile = std::string(FARM_SOURCE_DIR) + "/assets/scenes/build.json") {
    test::registerAllTypes();
    Log::setQuiet(true);
    world.screen() = {1280, 720};
    world.application().setPlatform(platform);
    store = &app::installGame(world, PrefStore::openInMemory());
    std::string error;
    auto build = BuildOrder::load(buildFile, error);
    if (!build) throw std::runtime_error(error);
    scenes = std::make_unique<SceneFiles>(std::move(*build));
    world.setSceneSource(scenes.get());
  }
  // Quiet is a process-wide switch, so it is turned back for the tests that follow.
  ~Game() { Log::setQuiet(false); }

  void open(int index) {
    if (!world.loadSceneNow(index)) throw std::runtime_error("scene " + std::to_string(index) + " did not load");
    // Asked only after the load, because the menu brings its own facade. A test that opens the
    // shop or the level selection first has none and gets one here; creating it earlier would give
    // the menu a second.
    if (!game::adstest::Instance()) game::createAdFacade(world);
    test::runFrames(world, 2);
  }
  bool tap(const std::string& path) {
    std::string error;
    const bool ok = ui::tap(world, path, &error);
    // The frames run whether or not the tap was accepted, so that the click and a scene change it
    // asks for are done when the caller looks. The result only says that the target could be
    // pressed, not that it reacted.
    test::runFrames(world, 3);
    return ok;
  }
  void runFor(double seconds) {
    // Rounds to the nearest frame, so 3.2 s is 192 frames; plain truncation could lose one to
    // floating-point error.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) world.runFrame(test::kFrame);
  }
  // Throws instead of returning null, so callers can chain on the result. Inactive objects are
  // found too, which the checks on locks and closed panels depend on.
  GameObject& at(const std::string& path) const {
    GameObject* o = world.findByPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  std::vector<std::string> ads() const {
    std::vector<std::string> out;
    // Cuts off the kind and its space, "ad ", and leaves the call with its arguments.
    for (const auto& e : log.eventsOf("ad")) out.push_back(e.substr(3));
    return out;
  }
  int facades() const {
    int n = 0;
    // Objects already marked destroyed can still be in the list and must not count as a second
    // facade.
    for (GameObject* o : world.rootObjects()) n += !o->isDestroyed() && o->getComponent<game::adstest>() != nullptr;
    return n;
  }
  game::ProgressStore progress() { return game::ProgressStore(world); }
};

// Compared as a whole list, so the order of the calls and the argument "false" matter as much as
// their presence.
const std::vector<std::string> kMenuStartUp = {"InitializeGoogleAdmobSDK",  "Show_Admob_Banner",
                                               "Load_Admob_InterstitialAd", "InitChartboost",
                                               "InitializeVideoAds false",  "LoadFacebookInterstitial"};

TEST(MainMenuScene, DesktopMakesNoAdCallAndLinksTakeTheWebStore) {
  Game g;
  g.open(0);
  EXPECT_TRUE(g.ads().empty());
  EXPECT_TRUE(g.log.eventsOf("fault").empty());
  EXPECT_TRUE(g.tap("Canvas/Links/Rate"));
  EXPECT_TRUE(g.tap("Canvas/Links/MoreApps"));
  const std::string id = game::MainMenuScene::kPackageId, dev = game::MainMenuScene::kDeveloperId;
  // The links are listed in the order of the taps, Rate first.
  EXPECT_EQ(g.world.application().openedURLs(),
            (std::vector<std::string>{"https://play.google.com/store/apps/details?id=" + id,
                                      "https://play.google.com/store/apps/developer?id=" + dev}));
}

TEST(MainMenuScene, PhoneStartsTheNetworksOnEveryReturnWithOneFacadeAndOneBanner) {
  Game g(PlatformCode::Android);
  app::Options phone;
  phone.platform = "android";
  phone.headless = true;
  app::installAdNetworks(g.world, phone, std::string(FARM_SOURCE_DIR) + "/assets/scenes/build.json");
  g.open(0);
  EXPECT_EQ(g.ads(), kMenuStartUp);
  // What one round trip logs: a single hide on the way, then the whole start-up again. The log is
  // cleared before each trip, so an extra call from a leftover facade would break the match.
  std::vector<std::string> back = {"Hide_Admob_Banner"};
  back.insert(back.end(), kMenuStartUp.begin(), kMenuStartUp.end());
  for (int visit = 1; visit <= 3; ++visit) {
    g.log.clear();
    ASSERT_TRUE(g.tap("Canvas/Buttons/Play"));
    EXPECT_EQ(g.world.buildIndex(), 2);
    ASSERT_TRUE(g.tap("Canvas/Back"));
    EXPECT_EQ(g.world.buildIndex(), 0);
    EXPECT_EQ(g.ads(), back) << "return " << visit;
    EXPECT_EQ(g.facades(), 1) << "return " << visit;
  }
  test::runFrames(g.world, 90);  // the banner's load answers after the plan's latency
  // The menu has asked for a banner four times by now, at the first opening and on three returns,
  // with a hide in each round trip; one banner must remain.
  EXPECT_EQ(adnet::AdNetworks::of(g.world).bannersShown(), 1);
  EXPECT_TRUE(g.tap("Canvas/Links/Rate"));
  EXPECT_EQ(g.world.application().openedURLs().back(), std::string("market://details?id=") + game::MainMenuScene::kPackageId);
}

TEST(MainMenuScene, ButtonsLoadTheirScenesAndExitQuits) {
  struct Case {
    const char* button;
    int scene;
  };
  for (const Case c : {Case{"Canvas/Buttons/Play", 2}, Case{"Canvas/Buttons/Shop", 1}}) {
    // A new game for each button, since the first tap leaves the menu.
    Game g;
    g.open(0);
    ASSERT_TRUE(g.tap(c.button));
    EXPECT_EQ(g.world.buildIndex(), c.scene) << c.button;
  }
  Game g;
  g.open(0);
  const int help = g.scenes->indexOf("help");
  // The index is negative when the build has no such scene, so it is checked before the scene is
  // asked about.
  const bool helpBuilt = help >= 0 && game::sceneBuilt(g.world, help);
  EXPECT_EQ(g.at("Canvas/Buttons/Help").getComponent<ui::Button>()->interactable, helpBuilt);
  if (helpBuilt) {
    ASSERT_TRUE(g.tap("Canvas/Buttons/Help"));
    EXPECT_EQ(g.world.buildIndex(), help);
    // Back to the menu, because the Exit button tapped next is there.
    g.open(0);
  }
  ASSERT_TRUE(g.tap("Canvas/Buttons/Exit"));
  EXPECT_TRUE(g.world.application().quitRequested());
}

// The settings panel is the menu's own: the back key closes it and stops there. With the
// panel closed the back key is the menu's again (desktop: quit; phone: the exit ad's turn).
TEST(MainMenuScene, EscapeClosesTheSettingsPanelAndNeverReachesTheBackKeyRule) {
  for (const PlatformCode platform : {PlatformCode::DesktopEditor, PlatformCode::Android}) {
    SCOPED_TRACE(platform == PlatformCode::Android ? "phone" : "desktop");
    Game g(platform);
    g.open(0);
    // Press and release are spread over separate frames so that the menu sees one complete key
    // stroke; the extra frames let its effect settle.
    const auto backKey = [&] {
      ui::key(g.world, "Escape", true);
      test::runFrames(g.world, 1);
      ui::key(g.world, "Escape", false);
      test::runFrames(g.world, 3);
    };
    const auto backsOffered = [&] {
      int n = 0;
      // The spaces on both sides keep longer words that contain "back" out of the count.
      for (const std::string& e : g.log.eventsOf("adnet")) n += e.find(" back ") != std::string::npos;
      return n;
    };
    ASSERT_TRUE(g.tap("Canvas/Links/Settings"));
    ASSERT_TRUE(g.at("Canvas/Settings/Panel").activeInHierarchy());
    backKey();
    EXPECT_FALSE(g.at("Canvas/Settings/Panel").activeInHierarchy());
    EXPECT_FALSE(g.world.application().quitRequested());
    EXPECT_EQ(backsOffered(), 0) << "the exit ad never saw that back key";
    // The same key again, now with the panel closed. The log is not cleared in between, so the
    // count of one below belongs to this stroke alone.
    backKey();
    EXPECT_EQ(backsOffered(), 1);
    EXPECT_TRUE(g.world.application().quitRequested()) << "no exit ad takes it here: the game quits";
  }
}

TEST(MainMenuScene, TheBackdropFieldGrowsAndItsReportEndsThere) {
  Game g;
  g.open(0);
  GameObject& patch = g.at("Backdrop/CropField/Crop Patch (0)");
  EXPECT_LT(patch.transform().localScale().y, 0.25f);
  g.runFor(20);  // grown after about 9 s, reported 9 s later
  // The last patch has the same height as the first, so the field has grown as a whole and not
  // just at one end.
  EXPECT_FLOAT_EQ(g.at("Backdrop/CropField/Crop Patch (11)").transform().localScale().y, patch.transform().localScale().y);
  EXPECT_GE(patch.transform().localScale().y, 1.0f);
  // A finished field in the menu must not lead on to another scene.
  EXPECT_EQ(g.world.buildIndex(), 0);
  EXPECT_TRUE(g.log.eventsOf("fault").empty());
}

std::string levelPath(int k) { return drivers::FrontEndDriver::levelButton(k); }

TEST(LevelSelectionScene, LocksShowUnlockedAndBuiltLevels) {
  // With 0 stored the first level is still open, as max(0, 1) = 1; with 99 the stored number
  // limits nothing, and only whether a level is built decides.
  for (int levels : {0, 99}) {
    Game g;
    // Written before the scene opens, so that the locks are set from it when the scene starts.
    g.progress().setInt(keys::levels, levels);
    g.open(2);
    for (int k = 0; k < 10; ++k) {
      // Level k is scene k + 3, after the menu, the shop and the level selection at 0, 1 and 2.
      const bool open = k < std::max(levels, 1) && game::sceneBuilt(g.world, k + 3);
      EXPECT_EQ(g.at(levelPath(k) + "/Lock").activeSelf(), !open) << "levels " << levels << ", level " << k;
    }
  }
}

TEST(LevelSelectionScene, ChoosingLoadsTheLevelAndTheLoadingPanelTakesEveryHit) {
  Game g(PlatformCode::Android);
  g.open(2);
  EXPECT_FALSE(g.tap(levelPath(5))) << "a level on the hidden page cannot be tapped";
  ASSERT_TRUE(g.tap(levelPath(1)));  // locked: only the highlight
  EXPECT_TRUE(g.at(levelPath(1) + "/Highlight").activeSelf());
  // With a locked level chosen, Select is accepted as a tap but starts no load, so the panel stays
  // hidden.
  ASSERT_TRUE(g.tap("Canvas/Select"));
  EXPECT_FALSE(g.at("Canvas/Loading").activeSelf());
  ASSERT_TRUE(g.tap(levelPath(0)));
  // Cleared just before the Select that counts, so the list of ads below covers this one load.
  g.log.clear();
  ASSERT_TRUE(g.tap("Canvas/Select"));
  EXPECT_TRUE(g.at("Canvas/Loading").activeSelf());
  // Under the loading panel the tiles and buttons take nothing.
  ASSERT_TRUE(g.tap("Canvas/Swap"));
  // Both taps report success, since their targets are shown and switched on, but the panel lies on
  // top and takes the hit. The page that did not change shows it for Swap, the single ad for
  // Select.
  ASSERT_TRUE(g.tap("Canvas/Select"));
  EXPECT_FALSE(g.at("Canvas/Levels/Set2").activeSelf());
  g.runFor(3.2);
  EXPECT_EQ(g.world.buildIndex(), 3);
  EXPECT_EQ(g.ads(), (std::vector<std::string>{"displayvideoads", "Hide_Admob_Banner"}))
      << "one load, one ad: the second select under the panel did nothing";
  EXPECT_EQ(g.progress().getInt(keys::tg), 1);
}

TEST(ShopScene, BuysTheVehicleOnShowAndShowsTheCashLeft) {
  Game g;
  g.progress().setInt(keys::Score, 4000);
  g.open(1);
  for (const char* name : {"Tractor Red", "Tractor Green", "Tractor Blue", "Tractor Yellow"}) {
    GameObject& model = g.at(std::string("Models/") + name);
    // A kinematic body is not moved by gravity, so the models stay where they are displayed.
    EXPECT_TRUE(model.getComponent<Rigidbody>()->isKinematic()) << name;
  }
  EXPECT_EQ(g.at("Canvas/Cash/Value").getComponent<ui::Text>()->text, "4000");
  // The first vehicle is not locked; one step to the right shows the next, which costs 3000.
  EXPECT_FALSE(g.at("Canvas/Locked").activeSelf());
  ASSERT_TRUE(g.tap("Canvas/Right"));
  EXPECT_TRUE(g.at("Canvas/Locked").activeSelf());
  EXPECT_EQ(g.at("Canvas/Price/Value").getComponent<ui::Text>()->text, "3000");
  ASSERT_TRUE(g.tap("Canvas/Buy"));
  EXPECT_FALSE(g.at("Canvas/Locked").activeSelf());
  // 4000 - 3000 = 1000, checked in the store and then on the label, which has to follow without
  // reopening the scene.
  EXPECT_EQ(g.progress().getInt(keys::Score), 1000);
  EXPECT_EQ(g.at("Canvas/Cash/Value").getComponent<ui::Text>()->text, "1000");
  EXPECT_FALSE(g.tap("Canvas/Buy")) << "an owned vehicle's buy button is switched off";
  ASSERT_TRUE(g.tap("Canvas/Select"));
  g.runFor(2.6);
  EXPECT_EQ(g.world.buildIndex(), 2);
  // The choice is stored as an index counted from 0, so one step to the right gives 1.
  EXPECT_EQ(g.progress().getInt(keys::myCar), 1);
  EXPECT_TRUE(g.log.eventsOf("fault").empty());
}

TEST(FrontEndDriver, AFreshStorePlaysEveryBuiltLevelFromTheMenu) {
  Game g(PlatformCode::Android);
  drivers::FrontEndDriver driver;
  const drivers::FrontEndRun run = driver.run(g.world);
  EXPECT_TRUE(run.error.empty()) << run.error;
  // A level unlocks when the one before it is won, so the run reaches the built levels up to
  // the first one not built yet.
  int built = 0;
  while (built < 10 && game::sceneBuilt(g.world, built + 3) && drivers::driverFor(built) != nullptr) ++built;
  // Stops here if the counts differ; the message takes the last outcome only when there is one,
  // since back() on an empty list is undefined.
  ASSERT_EQ(static_cast<int>(run.levels.size()), built)
      << (run.levels.empty() ? std::string() : drivers::describe(run.levels.back()));
  for (const auto& o : run.levels) EXPECT_TRUE(o.completed()) << drivers::describe(o);
  // Each level won pays 1000 into a store that started empty.
  EXPECT_EQ(g.progress().getInt(keys::Score), 1000 * built);
  EXPECT_GE(g.progress().getInt(keys::levels), built + 1);
  EXPECT_EQ(g.world.buildIndex(), 2) << "the run ends at the level selection";
}

// Completes a level as its mission would once it has started (the flow between the levels
// is what is under test here).
class Completes final : public drivers::LevelDriver {
 public:
  // Overrides the whole step, not the play part, so the usual gate on paused and ended frames does
  // not apply and this class keeps its own conditions.
  void step(World& w) override {
    // Waits until the level has started and sends only once; step is called again on later frames,
    // and a second message would complete the level twice.
    if (sent_ || !game::GameController::isstarted) return;
    sent_ = true;
    // The scene must have an object named "Main Camera", as the result of the search is used
    // without a check.
    w.sendMessage(*w.find("Main Camera"), "GameOverMessage", game::kMissionCompleted);
  }

 private:
  bool sent_ = false;
};

TEST(FrontEndDriver, TakesNextBelowIndexTenAndTheMenuAfterAndThePageOfTheLevel) {
  Game g(PlatformCode::Android, std::string(FARM_SOURCE_DIR) + "/tests/scenes/frontend/build.json");
  // Unlocks every level from the start, so the order of play depends on the build and the dialogs
  // alone.
  g.progress().setInt(keys::levels, 99);
  drivers::FrontEndDriver driver;
  driver.driverOf = [](int) { return std::make_unique<Completes>(); };
  const drivers::FrontEndRun run = driver.run(g.world);
  EXPECT_TRUE(run.error.empty()) << run.error;
  std::vector<int> played;
  for (const auto& o : run.levels) {
    played.push_back(o.level);
    EXPECT_TRUE(o.completed()) << drivers::describe(o);
  }
  // Level 6 is scene 9 and can still offer Next; level 7 is scene 10, where Next ends.
  EXPECT_EQ(played, (std::vector<int>{0, 6, 7}));
  // The menu twice: at the start, and after level 7, whose dialog has no Next.
  const std::vector<std::string> scenes = g.log.eventsOf("scene");
  // Whole strings are compared, so "scene 10" is not counted as "scene 0".
  EXPECT_EQ(std::count(scenes.begin(), scenes.end(), std::string("scene 0")), 2);
  EXPECT_EQ(g.world.buildIndex(), 2);
  EXPECT_EQ(g.progress().getInt(keys::Score), 3000);
}

}  // namespace
}  // namespace farm
