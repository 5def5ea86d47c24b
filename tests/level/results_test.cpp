// Results reaching the level controller: the dialog, score, unlocking, time scale and the
// ads, as one table (one result per play); a failure without its picture; the star chain.
#include <gtest/gtest.h>

#include <climits>

#include "engine/ui/sprite.h"
#include "level/mission_world.h"
#include "level/timer.h"

namespace farm {
namespace {

using game::GameController;
using test::MissionWorld;

// Expected content of the dialog's Image. Untouched means the sprite is still null, which holds
// for a success and for an unknown id alike.
enum class Picture { Untouched, GameOver, Crashed };

// One row of the table: the ids sent, then the state expected after the last of them. When a
// dialog is expected, the first id must be the one that is handled, because the test compares
// handledResult() with ids.front().
struct ResultCase {
  const char* name;
  int buildIndex;
  // Sent in this order, one frame apart.
  std::vector<int> ids;
  // Also stands for the level being over: IsGameOver, the paused timer and the hidden controls are
  // all checked against this one flag.
  bool dialog;
  Picture picture;
  int score;   // "Score" after, from 5000 before
  // A success stores the build index minus one, so index 4 gives 3; a failure or an ignored id
  // leaves 1.
  int levels;  // "levels" after, from 1 before
  // Needs a success and a level to go on to: the success at build index 10 expects no button.
  bool next;   // next button shown
  // A success stops scaled time at 0; failures and unknown ids leave it at 1.
  float timeScale;
  std::vector<std::string> results;
  std::vector<std::string> sounds;
};

// A success is worth 1000 points, once: the rows {1, 1} and {1, 2} both end at 6000 from 5000. The
// unknown ids 0 and 4 sit just outside the handled range 1 to 3.
std::vector<ResultCase> resultCases() {
  return {
      {"success at 3", 3, {1}, true, Picture::Untouched, 6000, 2, true, 0.0f, {"result 1"}, {"Sounds/win"}},
      {"success at 4", 4, {1}, true, Picture::Untouched, 6000, 3, true, 0.0f, {"result 1"}, {"Sounds/win"}},
      {"success at 9", 9, {1}, true, Picture::Untouched, 6000, 8, true, 0.0f, {"result 1"}, {"Sounds/win"}},
      {"success at 10", 10, {1}, true, Picture::Untouched, 6000, 9, false, 0.0f, {"result 1"}, {"Sounds/win"}},
      {"game over", 4, {2}, true, Picture::GameOver, 5000, 1, false, 1.0f, {"result 2"}, {}},
      {"crashed", 4, {3}, true, Picture::Crashed, 5000, 1, false, 1.0f, {"result 3"}, {}},
      {"unknown 0", 4, {0}, false, Picture::Untouched, 5000, 1, false, 1.0f, {"result 0 ignored"}, {}},
      {"unknown 4", 4, {4}, false, Picture::Untouched, 5000, 1, false, 1.0f, {"result 4 ignored"}, {}},
      {"success after game over", 4, {2, 1}, true, Picture::GameOver, 5000, 1, false, 1.0f, {"result 2", "result 1 ignored"}, {}},
      {"success after crash", 4, {3, 1}, true, Picture::Crashed, 5000, 1, false, 1.0f, {"result 3", "result 1 ignored"}, {}},
      // One result per play: the first stands, with its one interstitial.
      {"two successes",
       4,
       {1, 1},
       true,
       Picture::Untouched,
       6000,
       3,
       true,
       0.0f,
       {"result 1", "result 1 ignored"},
       {"Sounds/win"}},
      {"two crashes", 4, {3, 3}, true, Picture::Crashed, 5000, 1, false, 1.0f, {"result 3", "result 3 ignored"}, {}},
      {"game over after success",
       4,
       {1, 2},
       true,
       Picture::Untouched,
       6000,
       3,
       true,
       0.0f,
       {"result 1", "result 2 ignored"},
       {"Sounds/win"}},
      {"crash after game over", 4, {2, 3}, true, Picture::GameOver, 5000, 1, false, 1.0f, {"result 2", "result 3 ignored"}, {}},
  };
}

TEST(LevelResults, DialogScoreUnlockingTimeScaleAndControlsByResult) {
  for (const ResultCase& c : resultCases()) {
    for (PlatformCode platform : {PlatformCode::DesktopEditor, PlatformCode::Android}) {
      const bool android = platform == PlatformCode::Android;
      SCOPED_TRACE(std::string(c.name) + (android ? " on Android" : " on the desktop"));
      MissionWorld m(c.buildIndex, platform);
      m.store->setInt("Score", 5000);
      m.store->setInt("levels", 1);
      // Leaves the clock well clear of a rounding boundary, so the dialog's time must read "12
      // Sec" even if the clock is a frame off.
      m.runTo(12.4);
      ASSERT_TRUE(GameController::isstarted);
      // Drops what the level logged while starting, so the results, sounds and ads counted below
      // come from the sent ids alone.
      m.log.clear();
      for (int id : c.ids) {
        m.result(id);
        m.frames(1);
      }
      EXPECT_EQ(m.events("result"), c.results);
      EXPECT_EQ(m.sounds(), c.sounds);
      EXPECT_EQ(m.active("Canvas/ResultDialog"), c.dialog);
      EXPECT_EQ(GameController::IsGameOver, c.dialog);
      EXPECT_EQ(m.active("Canvas/Controls"), !c.dialog);
      EXPECT_EQ(m.store->getInt("Score"), c.score);
      EXPECT_EQ(m.store->getInt("levels"), c.levels);
      EXPECT_EQ(m.world.time().timeScale(), c.timeScale);
      EXPECT_EQ(m.controller().t->isPaused, c.dialog);
      // Holds for the unknown ids too, where no dialog opens, and a second result in the same play
      // must not add another.
      EXPECT_EQ(m.count("ad", "Show_Admob_InterstitialAd"), android ? 1 : 0)
          << "one interstitial per play on the phone, none elsewhere";
      // 0 means that no result was handled, which is also what an unknown id such as 4 must leave
      // behind.
      EXPECT_EQ(m.controller().handledResult(), c.dialog ? c.ids.front() : 0);
      if (!c.dialog) continue;
      EXPECT_EQ(m.active("Canvas/ResultDialog/Next"), c.next);
      EXPECT_EQ(m.text("Canvas/ResultDialog/Time"), "12 Sec");
      EXPECT_EQ(m.text("Canvas/ResultDialog/Score"), std::to_string(c.score));
      // The sprites are compared by identity, so the cases below rely on load() giving the same
      // object for the same path.
      const auto& sprite = m.at("Canvas/ResultDialog/Image").getComponent<ui::Image>()->sprite;
      switch (c.picture) {
        case Picture::Untouched: EXPECT_EQ(sprite, nullptr); break;
        case Picture::GameOver: EXPECT_EQ(sprite, m.world.resources().load<ui::Sprite>("Dialogs/GameOver")); break;
        case Picture::Crashed: EXPECT_EQ(sprite, m.world.resources().load<ui::Sprite>("Dialogs/crashed")); break;
      }
    }
  }
}

// The result id decides success: a scene that lacks a failure picture still shows a
// failure, adds nothing, unlocks nothing and offers no Next, and the gap is logged.
TEST(LevelResults, AFailureWithItsPictureMissingIsStillAFailure) {
  for (int id : {2, 3}) {
    SCOPED_TRACE("result " + std::to_string(id));
    MissionWorld m(4);
    m.store->setInt("Score", 5000);
    m.store->setInt("levels", 1);
    m.runTo(12.4);
    // Both pictures are taken away for either id, yet exactly one fault is expected below: only
    // the picture that the result needs may be reported.
    m.controller().GameOver = nullptr;
    m.controller().crashed = nullptr;
    m.log.clear();
    m.result(id);
    m.frames(1);
    EXPECT_EQ(m.events("result"), std::vector<std::string>{"result " + std::to_string(id)});
    EXPECT_TRUE(m.active("Canvas/ResultDialog"));
    EXPECT_FALSE(m.active("Canvas/ResultDialog/Next"));
    EXPECT_EQ(m.store->getInt("Score"), 5000);
    EXPECT_EQ(m.store->getInt("levels"), 1);
    EXPECT_EQ(m.text("Canvas/ResultDialog/Score"), "5000");
    EXPECT_EQ(m.world.time().timeScale(), 1.0f);
    EXPECT_TRUE(m.sounds().empty());
    EXPECT_EQ(m.events("fault").size(), 1u);
  }
}

// The cause a sender says goes with its own result only: the first handled result's cause
// stands, one said for an ignored result is dropped, a result said without one gets its
// id's default, and a success has none.
TEST(LevelResults, TheCauseShownIsTheHandledResultsOwn) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> sent;  // result and the cause said before it
    std::string shown;
  };
  // The defaults are "Time is up" for 2 and "Crashed" for 3. In the row with id 7, "stale" must
  // not survive to become the cause of the 3 that follows.
  const Case cases[] = {
      {"time up", {{2, "Time is up"}}, "Time is up"},
      {"crash, then the timer", {{2, "Crash: the roof guard"}, {2, "Time is up"}}, "Crash: the roof guard"},
      {"traffic without a cause", {{3, ""}}, "Crashed"},
      {"game over without a cause", {{2, ""}}, "Time is up"},
      {"an unknown id's cause is dropped", {{7, "stale"}, {3, ""}}, "Crashed"},
      {"success", {{1, ""}, {2, "Time is up"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MissionWorld m(4);
    m.runTo(12.4);
    for (const auto& [id, cause] : c.sent) {
      // An empty cause in the table means that none is said, which makes the row test the default
      // rather than an empty text.
      if (!cause.empty()) GameController::sayCause(cause);
      m.result(id);
      m.frames(1);
    }
    EXPECT_EQ(GameController::lastCause(), c.shown);
  }
}

// Nothing is put in the store first, so this covers missing keys: the score counts up from 0, and
// build index 3 stores level 2.
TEST(LevelResults, AFreshInstallsFirstSuccessStores1000AndUnlocksTheSecondLevel) {
  MissionWorld m(3);
  m.runTo(12.0);
  m.result(1);
  m.frames(1);
  EXPECT_EQ(m.store->getInt("Score"), 1000);
  EXPECT_EQ(m.store->getInt("levels"), 2);
  EXPECT_EQ(m.text("Canvas/ResultDialog/Score"), "1000");
}

// A long career stops at the largest score the store keeps rather than wrapping negative.
TEST(LevelResults, ASuccessNearTheTopSaturatesTheScore) {
  // With 1000 added, the first value would pass INT_MAX (2147483647), the second lands on it
  // exactly, and the third is already there.
  for (int before : {2147483000, 2147482647, INT_MAX}) {
    SCOPED_TRACE(before);
    MissionWorld m(4);
    m.store->setInt("Score", before);
    m.runTo(12.0);
    m.result(1);
    m.frames(1);
    EXPECT_EQ(m.store->getInt("Score"), INT_MAX);
    EXPECT_EQ(m.text("Canvas/ResultDialog/Score"), std::to_string(INT_MAX));
  }
}

// Build index 4 would store 3, which is below the 7 already reached; the score is still added.
TEST(LevelResults, ReplayingAnEarlierLevelNeverLowersLevels) {
  MissionWorld m(4);
  m.store->setInt("levels", 7);
  m.runTo(12.0);
  m.result(1);
  m.frames(1);
  EXPECT_EQ(m.store->getInt("levels"), 7);
  EXPECT_EQ(m.store->getInt("Score"), 1000);
}

TEST(LevelStars, TheSuccessDialogShowsEachStarOnceHalfASecondApartOnUnscaledTime) {
  MissionWorld m(4);
  m.runTo(12.0);
  m.log.clear();
  m.result(1);
  // Checked before any frame runs: scaled time has already stopped when the call returns, so stars
  // timed on it would never appear.
  ASSERT_EQ(m.world.time().timeScale(), 0.0f);
  const std::vector<std::string> stars = {"Canvas/ResultDialog/Star0", "Canvas/ResultDialog/Star1", "Canvas/ResultDialog/Star2"};
  // Counts the visible stars, so one that appears too early fails the test whichever it is.
  auto shown = [&] {
    int n = 0;
    for (const auto& s : stars) n += m.active(s);
    return n;
  };
  m.frames(1);
  EXPECT_EQ(shown(), 0);
  m.frames(29);  // 0.5 s of frames
  EXPECT_EQ(shown(), 1);
  EXPECT_TRUE(m.active(stars[0]));
  m.frames(30);
  EXPECT_EQ(shown(), 2);
  m.frames(30);
  EXPECT_EQ(shown(), 3);
  GameController& c = m.controller();
  EXPECT_TRUE(c.activated0 && c.activated1 && c.activated2);
  EXPECT_EQ(m.world.time().timeScale(), 0.0f);
  EXPECT_EQ(m.sounds(),
            (std::vector<std::string>{"Sounds/win", "Sounds/starSound", "Sounds/starSound", "Sounds/starSound", "Sounds/win"}))
      << "the success, each star, and the win after the third";

  // Running the chain again shows nothing new.
  m.log.clear();
  // Called directly with the three stars already showing. The 120 frames outlast the 90 that the
  // whole chain took, so a restarted chain would be heard in the log.
  c.activeStar0();
  c.activeStar1();
  c.activeStar2();
  m.frames(120);
  EXPECT_TRUE(m.events("sound").empty());
  EXPECT_EQ(shown(), 3);
}

TEST(LevelResults, CrashSoundPlayPlaysTheCrashOnTheControllersSource) {
  MissionWorld m(4);
  m.frames(1);
  m.log.clear();
  m.controller().CrashSoundPlay();
  EXPECT_EQ(m.sounds(), std::vector<std::string>{"Sounds/crash"});
  // Stops the test here if nothing was played, since back() on an empty list is undefined.
  ASSERT_FALSE(Audio::of(m.world).plays().empty());
  EXPECT_EQ(Audio::of(m.world).plays().back().source, "Main Camera");
  EXPECT_TRUE(Audio::of(m.world).plays().back().oneShot);
}

// Waits 180 frames, twice what a success needs for its three stars, so a late star would be caught
// too.
TEST(LevelStars, AFailureDialogShowsNoStars) {
  MissionWorld m(4);
  m.runTo(12.0);
  m.result(2);
  m.frames(180);
  for (const char* s : {"Canvas/ResultDialog/Star0", "Canvas/ResultDialog/Star1", "Canvas/ResultDialog/Star2"})
    EXPECT_FALSE(m.active(s)) << s;
}

}  // namespace
}  // namespace farm
