// The level controller on the test mission scene: start sequence, objective typing, pause
// and resume with the "tg1" alternation, lights and the chosen car, leaving the level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "level/mission_world.h"
#include "level/progress_store.h"
#include "level/timer.h"

namespace farm {
namespace {

using game::GameController;
using test::MissionWorld;

// Has to match the text in the test scene. Its 29 characters, spaces included, set the times used
// below: typing ends at 2.9 s and the objective hides at 9.9 s.
constexpr const char* kObjective = "Hitch the trailer and park it";

TEST(LevelStart, ResetsFlagsFindsSceneObjectsAndStartsTheTimerWithTheLevelLimit) {
  // These fields are static and so outlive a level. They are given wrong values before the scene
  // exists, and the first frame must leave them at their starting values.
  GameController::IsGameOver = GameController::IsGamePaused = GameController::isstarted = true;
  GameController::showSteering = true;
  GameController::counter = 4;
  MissionWorld m(4);
  m.frames(1);
  EXPECT_FALSE(GameController::IsGameOver);
  EXPECT_FALSE(GameController::IsGamePaused);
  EXPECT_FALSE(GameController::isstarted);
  EXPECT_FALSE(GameController::showSteering);
  EXPECT_EQ(GameController::counter, 0);
  GameController& c = m.controller();
  EXPECT_EQ(c.cash.get(), &m.at("Canvas/ScoreText"));
  EXPECT_EQ(c.environmentlight.get(), &m.at("Lights"));
  EXPECT_EQ(c.pausebutton.get(), m.at("Canvas/PauseButton").getComponent<ui::Button>());
  ASSERT_TRUE(c.audiosource);
  EXPECT_EQ(c.audiosource->rolloffMode, Rolloff::Linear);
  ASSERT_TRUE(c.t);
  EXPECT_EQ(c.t->gameObject().name(), "Timer");
  EXPECT_EQ(c.t->timeDelay, 100.0f);
  EXPECT_TRUE(c.t->isStarted);
  EXPECT_EQ(c.crashed, m.world.resources().load<ui::Sprite>("Dialogs/crashed"));
  // The 100 s checked above for build index 4 is not entry 4 of this table, which holds 1000, so
  // the build index does not serve directly as the table index.
  EXPECT_EQ(GameController::TimerPerlevel, (std::vector<int>{1000, 100, 100, 130, 1000, 100, 100, 150, 100, 100}));
}

TEST(LevelStart, TypesTheObjectiveALetterEvery100msThenHidesIt7sAfterTheLast) {
  MissionWorld m(4);
  const std::string msg = "Canvas/Objective/Message";
  const double n = std::string(kObjective).size();
  m.frames(1);
  EXPECT_EQ(m.text(msg), "");
  // Letter k appears at 0.1 * k seconds, so the checks sit just before and just after 0.1 s, then
  // after the fifth letter at 0.5 s.
  m.runTo(0.099);
  EXPECT_EQ(m.text(msg), "");
  m.runTo(0.101);
  EXPECT_EQ(m.text(msg), "H");
  m.runTo(0.1 * 5 + 0.001);
  EXPECT_EQ(m.text(msg), "Hitch");
  m.runTo(0.1 * n + 0.001);
  EXPECT_EQ(m.text(msg), kObjective);
  m.runTo(0.1 * n + 6.98);
  EXPECT_TRUE(m.active("Canvas/Objective"));
  EXPECT_FALSE(GameController::isstarted);
  EXPECT_FALSE(GameController::showSteering);
  m.runTo(0.1 * n + 7.02);
  EXPECT_FALSE(m.active("Canvas/Objective"));
  EXPECT_TRUE(GameController::isstarted);
  EXPECT_TRUE(GameController::showSteering);
  EXPECT_EQ(m.count("call", "hideObjective"), 1);
  // sounds() returns every clip played since the start, so this also shows that nothing but the 29
  // ticks, spaces included, was heard.
  EXPECT_EQ(m.sounds(), std::vector<std::string>(std::string(kObjective).size(), "Sounds/type")) << "one tick per letter";
}

TEST(LevelStart, ATapAClickOrAKeyWhileTypingShowsTheWholeObjectiveAndTheHoldStartsThen) {
  struct Case {
    const char* what;
    std::function<void(World&)> press;
  };
  const Case cases[] = {
      {"a key", [](World& w) { ui::key(w, "W", true); }},
      {"a click", [](World& w) { w.get<Input>()->injectMouseButton(Input::kMouseLeft, true); }},
      {"a tap",
       [](World& w) {
         ui::touch(w, 0, TouchPhase::Began, {400, 240});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MissionWorld m(4);
    const std::string msg = "Canvas/Objective/Message";
    m.runTo(0.5 + 0.001);
    ASSERT_EQ(m.text(msg), "Hitch");
    c.press(m.world);
    m.frames(1);
    // Taken after the frame that handles the press, because the 7 s hold counts from the skip and
    // not from 2.9 s, when typing would have ended by itself.
    const double skippedAt = m.world.time().timeSinceLevelLoadAsDouble();
    EXPECT_EQ(m.text(msg), kObjective);
    EXPECT_FALSE(m.controller().typing());
    m.runTo(skippedAt + 6.95);
    EXPECT_TRUE(m.active("Canvas/Objective")) << "the 7 s hold runs as written";
    EXPECT_FALSE(GameController::isstarted);
    m.runTo(skippedAt + 7.05);
    EXPECT_FALSE(m.active("Canvas/Objective"));
    EXPECT_TRUE(GameController::isstarted);
    EXPECT_EQ(m.count("call", "hideObjective"), 1);
    // Five letters were typed by 0.5 s, hence five ticks; the rest of the text appears silently.
    EXPECT_EQ(m.sounds(), std::vector<std::string>(5, "Sounds/type")) << "no ticks after the skip";
  }
}

TEST(LevelStart, AnEmptyObjectiveHidesAt7sWithNoTypingSound) {
  MissionWorld m(4);
  // The constructor loads the scene but runs no frame, so the text can still be replaced before
  // the controller starts typing it.
  m.at("Canvas/Objective/Message").getComponent<ui::Text>()->text = "";
  m.runTo(6.98);
  EXPECT_TRUE(m.active("Canvas/Objective"));
  m.runTo(7.02);
  EXPECT_FALSE(m.active("Canvas/Objective"));
  EXPECT_TRUE(GameController::isstarted);
  for (const auto& e : m.events("sound")) EXPECT_EQ(e.find("Sounds/type"), std::string::npos) << e;
}

TEST(LevelPause, IsIgnoredWhileTypingDuringTheHoldAndAfterAResult) {
  struct Case {
    const char* when;
    double at;
    bool afterResult;
  };
  // The times follow from the objective's length: 1 s falls within the 2.9 s of typing, 5 s within
  // the hold that lasts until 9.9 s, and 12 s after the level has started, so there only the
  // result blocks the pause.
  for (const Case& c :
       {Case{"while typing", 1.0, false}, Case{"during the 7 s hold", 5.0, false}, Case{"after a result", 12.0, true}}) {
    SCOPED_TRACE(c.when);
    MissionWorld m(4);
    m.runTo(c.at);
    if (c.afterResult) {
      m.result(2);
      m.frames(1);
    }
    m.tap("Canvas/PauseButton");
    EXPECT_FALSE(m.active("Canvas/PauseDialog"));
    EXPECT_FALSE(GameController::IsGamePaused);
    EXPECT_TRUE(m.events("ad").empty());
    // -5 is only the fallback passed here; the pause writes 0 or 1, so getting -5 back shows that
    // the key was not written.
    EXPECT_EQ(m.store->getInt("tg1", -5), -5) << "tg1 untouched";
  }
}

TEST(LevelPause, FreezesTheTimerAndSecondsUntilResumeThenCountingGoesOn) {
  MissionWorld m(4);
  m.runUntilStarted();
  m.runTo(20.0);
  // Drops the typing ticks and earlier events, so that the sound check below sees only this tap.
  m.log.clear();
  m.tap("Canvas/PauseButton");
  EXPECT_EQ(m.sounds(), std::vector<std::string>{"Sounds/ButtonClick"});
  EXPECT_TRUE(m.active("Canvas/PauseDialog"));
  EXPECT_FALSE(m.active("Canvas/Controls"));
  EXPECT_TRUE(GameController::IsGamePaused);
  EXPECT_EQ(m.world.time().timeScale(), 0.0f);
  EXPECT_FALSE(m.controller().pausebutton->interactable);
  const std::string shown = m.text("Canvas/TimerText");
  const int seconds = m.store->getInt("Seconds");
  EXPECT_EQ(seconds, 20);
  // The wait is given in frames because the time scale is 0. At the rate seen below, where 120
  // frames add two seconds, 600 frames are ten seconds in which neither the text nor the count may
  // change.
  m.frames(600);
  EXPECT_EQ(m.text("Canvas/TimerText"), shown);
  EXPECT_EQ(m.store->getInt("Seconds"), seconds);
  m.tap("Canvas/PauseDialog/Resume");
  EXPECT_FALSE(m.active("Canvas/PauseDialog"));
  EXPECT_TRUE(m.active("Canvas/Controls"));
  EXPECT_FALSE(GameController::IsGamePaused);
  EXPECT_EQ(m.world.time().timeScale(), 1.0f);
  EXPECT_TRUE(m.controller().pausebutton->interactable);
  m.frames(120);
  EXPECT_EQ(m.store->getInt("Seconds"), seconds + 2);
  // Seconds counts up while the text counts down: 20 + 2 = 22 seconds used of 100 leaves 78, shown
  // as 1 : 18.
  EXPECT_EQ(m.text("Canvas/TimerText"), "1 : 18");
}

// The interstitial alternates between the two networks, starting with the non-AdMob one
// on a fresh install, and the alternation survives a restart of the process.
TEST(LevelPause, AlternatesInterstitialsByTg1AcrossPausesAndRuns) {
  const auto dir = std::filesystem::temp_directory_path() / ("farm-level-tg1-" + std::to_string(::getpid()));
  // The folder name holds the process id, so test processes running at once do not share it. A
  // leftover with the same name is removed first, because an old tg1 would change which ad comes
  // first.
  std::filesystem::remove_all(dir);
  const auto file = prefsFile(dir);
  auto pauseAndResume = [](MissionWorld& m) {
    m.tap("Canvas/PauseButton");
    m.tap("Canvas/PauseDialog/Resume");
  };
  {
    // The braces end this world, and with it the store it owns, before the same file is opened
    // again below, as a restart would.
    MissionWorld m(4, PlatformCode::DesktopEditor, PrefStore::open(file));
    m.runUntilStarted();
    pauseAndResume(m);
    EXPECT_EQ(m.events("ad"), std::vector<std::string>{"ad ShowFacebookInterstitial"});
    // tg1 picks the network and is then flipped: unset or 0 shows Facebook and stores 1, while 1
    // shows AdMob and stores 0. Three pauses therefore leave 1 in the file, and the second run
    // begins with AdMob.
    EXPECT_EQ(m.store->getInt("tg1"), 1);
    pauseAndResume(m);
    EXPECT_EQ(m.events("ad").back(), "ad Show_Admob_InterstitialAd");
    EXPECT_EQ(m.store->getInt("tg1"), 0);
    pauseAndResume(m);
    EXPECT_EQ(m.store->getInt("tg1"), 1);
  }
  {
    MissionWorld m(4, PlatformCode::DesktopEditor, PrefStore::open(file));
    m.runUntilStarted();
    pauseAndResume(m);
    EXPECT_EQ(m.events("ad"), std::vector<std::string>{"ad Show_Admob_InterstitialAd"});
    EXPECT_EQ(m.store->getInt("tg1"), 0);
  }
  std::filesystem::remove_all(dir);
}

TEST(LevelPause, WithoutAnAdFacadeTheCallIsSkippedAndReportedOnce) {
  MissionWorld m(4, PlatformCode::DesktopEditor, nullptr, /*withFacade=*/false);
  m.runUntilStarted();
  m.tap("Canvas/PauseButton");
  m.tap("Canvas/PauseDialog/Resume");
  // The second pause reaches the absent facade again, so a single report shows that it is not
  // repeated. The resume in between is needed because the pause button is not interactable while
  // paused.
  m.tap("Canvas/PauseButton");
  EXPECT_TRUE(GameController::IsGamePaused) << "the pause itself still happens";
  int reports = 0;
  for (const auto& msg : m.log.messages()) reports += msg.find("no ad facade") != std::string::npos;
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(m.events("fault").empty());
}

// The path must name an object with a Light, since callers use the pointer at once; a missing
// object throws in at().
Light* lightAt(MissionWorld& m, const std::string& path) { return m.at(path).getComponent<Light>(); }

TEST(LevelLights, FirstPressTurnsCarLightsOnAndTheEnvironmentOffSecondReverses) {
  MissionWorld m(4);
  m.store->setString("Carname", "Tractor");
  m.frames(1);
  // The car name has to be stored before this call, which shows the matching car and fills lights
  // with that car's headlights only. That is why the truck's headlight stays off below.
  m.controller().ActiveSelectedCar();
  EXPECT_TRUE(m.active("Cars/Tractor"));
  EXPECT_FALSE(m.active("Cars/Truck"));
  const std::vector<Light*> tractor = {lightAt(m, "Cars/Tractor/Headlight L"), lightAt(m, "Cars/Tractor/Headlight R")};
  ASSERT_EQ(m.controller().lights.size(), 2u);
  EXPECT_EQ(m.controller().lights[0].get(), tractor[0]);
  EXPECT_EQ(m.controller().lights[1].get(), tractor[1]);

  m.tap("Canvas/LightsButton");
  for (Light* l : tractor) EXPECT_TRUE(l->enabled());
  EXPECT_FALSE(m.active("Lights"));
  EXPECT_FALSE(lightAt(m, "Cars/Truck/Headlight")->enabled());
  m.tap("Canvas/LightsButton");
  for (Light* l : tractor) EXPECT_FALSE(l->enabled());
  EXPECT_TRUE(m.active("Lights"));
}

TEST(LevelLights, WithNoCarChosenOnlyTheEnvironmentSwitches) {
  MissionWorld m(4);
  m.frames(1);
  m.controller().ActiveSelectedCar();  // "Carname" never written: no car matches
  EXPECT_FALSE(m.active("Cars/Tractor"));
  EXPECT_FALSE(m.active("Cars/Truck"));
  EXPECT_TRUE(m.controller().lights.empty());
  // The list of lights is empty, so this press has only the environment object to switch.
  m.tap("Canvas/LightsButton");
  EXPECT_FALSE(m.active("Lights"));
  for (const char* p : {"Cars/Tractor/Headlight L", "Cars/Tractor/Headlight R", "Cars/Truck/Headlight"})
    EXPECT_FALSE(lightAt(m, p)->enabled()) << p;
  m.tap("Canvas/LightsButton");
  EXPECT_TRUE(m.active("Lights"));
}

// Each way out sets the time scale back to 1 (it is 0 while paused and after a success).
TEST(LevelLeave, RestartKeepsTheStoreNextLoadsSelectionMainMenuLoadsZero) {
  struct Case {
    const char* button;
    bool fromSuccess;
    int loads;
    // Null means that ads are not checked for this button, not that none may be shown.
    const char* ad;
  };
  for (const Case& c :
       {Case{"Canvas/PauseDialog/Restart", false, 4, nullptr}, Case{"Canvas/ResultDialog/Restart", true, 4, nullptr},
        Case{"Canvas/ResultDialog/Next", true, 2, "ad ShowChartboost"},
        Case{"Canvas/PauseDialog/MainMenu", false, 0, "ad ShowFacebookInterstitial"},
        Case{"Canvas/ResultDialog/MainMenu", true, 0, "ad ShowFacebookInterstitial"}}) {
    SCOPED_TRACE(c.button);
    MissionWorld m(4);
    m.runUntilStarted();
    if (c.fromSuccess) {
      m.result(1);
    } else {
      m.tap("Canvas/PauseButton");
    }
    m.frames(1);
    // Both ways in must have stopped time first, otherwise the later check for 1 would prove
    // nothing.
    ASSERT_EQ(m.world.time().timeScale(), 0.0f);
    const int score = m.store->getInt("Score");
    // Pausing logs a click and an ad of its own, so the log is emptied to count only what the
    // button under test causes.
    m.log.clear();
    m.tap(c.button);
    EXPECT_EQ(m.sounds(), std::vector<std::string>{"Sounds/ButtonClick"});
    EXPECT_EQ(m.world.buildIndex(), c.loads);
    EXPECT_EQ(m.world.time().timeScale(), 1.0f);
    EXPECT_EQ(m.store->getInt("Score"), score);
    if (c.ad) {
      // count() puts the kind and a space in front itself, so the leading "ad " is cut off: "ad
      // ShowChartboost" becomes "ShowChartboost".
      EXPECT_EQ(m.count("ad", std::string(c.ad).substr(3)), 1);
    }
    // Only the two Restart cases load build index 4 again. There the flags, the scene time and the
    // timer must all start afresh, and 100 s reads as 1 : 40.
    if (c.loads == 4) {
      m.frames(1);
      EXPECT_FALSE(GameController::IsGameOver);
      EXPECT_FALSE(GameController::IsGamePaused);
      EXPECT_FALSE(GameController::isstarted);
      EXPECT_FALSE(m.active("Canvas/ResultDialog"));
      EXPECT_LT(m.world.time().timeSinceLevelLoad(), 0.1f);
      EXPECT_EQ(m.text("Canvas/TimerText"), "1 : 40") << "a fresh timer";
    }
  }
}

}  // namespace
}  // namespace farm
