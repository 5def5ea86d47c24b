// The mission timer: display text and rounding, the first frames, the time-out and the
// store absorbing a "Seconds" write every frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "level/mission_world.h"
#include "level/timer.h"

namespace farm {
namespace {

using game::GameController;
using test::MissionWorld;

TEST(TimerText, MinutesAndSecondsTruncateTowardZeroWithoutPadding) {
  struct Case {
    int remaining;
    const char* shown;
  };
  for (const Case& c : {Case{100, "1 : 40"}, Case{65, "1 : 5"}, Case{1000, "16 : 40"}, Case{0, "0 : 0"}, Case{-1, "0 : -1"},
                        Case{-61, "-1 : -1"}, Case{59, "0 : 59"}})
    EXPECT_EQ(game::timerText(c.remaining), c.shown) << c.remaining;
}

// Halves go to the even neighbour, after narrowing to single precision: 3.4999999999
// becomes 3.5f and so rounds to 4, where rounding the double would give 3.
TEST(TimerText, SecondsRoundHalfToEvenAfterNarrowingToFloat) {
  struct Case {
    double seconds;
    int rounded;
  };
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.0, -1}, Case{99.5, 100},
                        Case{100.5, 100}, Case{100.51, 101}, Case{3.4999999999, 4}, Case{2.4999999999, 2}})
    EXPECT_EQ(game::roundSeconds(c.seconds), c.rounded) << c.seconds;
}

TEST(MissionTimer, FirstFrameShowsTheLimitPlusOneAndStoresMinusOne) {
  struct Case {
    int buildIndex;
    const char* first;
    const char* second;
  };
  for (const Case& c : {Case{3, "16 : 41", "16 : 40"}, Case{4, "1 : 41", "1 : 40"}, Case{10, "2 : 31", "2 : 30"}}) {
    SCOPED_TRACE(c.buildIndex);
    MissionWorld m(c.buildIndex);
    m.frames(1);
    EXPECT_EQ(m.text("Canvas/TimerText"), c.first);
    EXPECT_EQ(m.store->getInt("Seconds", 7), -1);
    m.frames(1);
    EXPECT_EQ(m.text("Canvas/TimerText"), c.second);
    EXPECT_EQ(m.store->getInt("Seconds", 7), 0);
  }
}

TEST(MissionTimer, A100sLevelTimesOutInTheFrameTheElapsedTimeReaches100) {
  MissionWorld m(4);
  m.runTo(99.99);
  EXPECT_TRUE(m.events("result").empty());
  EXPECT_EQ(m.text("Canvas/TimerText"), "0 : 0");
  m.frames(1);  // the frame at 100 s
  ASSERT_EQ(m.events("result"), std::vector<std::string>{"result 2"});
  EXPECT_EQ(m.count("message", "Main\\ Camera GameOverMessage 2"), 1);
  for (const std::string& line : m.log.events())
    if (line.ends_with(" result 2")) {
      const double at = std::stod(line.substr(line.find(' ') + 1));
      EXPECT_GE(at, 100.0);
      EXPECT_LT(at, 100.0 + test::kFrame);
    }
  EXPECT_TRUE(GameController::IsGameOver);
  EXPECT_TRUE(m.controller().t->isPaused);
  EXPECT_EQ(m.store->getInt("Seconds"), 100);
  m.frames(600);
  EXPECT_EQ(m.events("result").size(), 1u) << "the paused timer sends no second time-out";
  EXPECT_EQ(m.text("Canvas/TimerText"), "0 : 0");
  EXPECT_EQ(m.text("Canvas/ResultDialog/Time"), "100 Sec") << "rounded from the frame before the expiry, 99.98 s";
}

TEST(MissionTimer, ALongLastFrameEndsTheDisplayAtMinusOne) {
  MissionWorld m(4);
  m.runTo(99.9);
  m.world.runFrame(0.7);  // elapsed 100.6 s when the limit is noticed
  ASSERT_EQ(m.events("result").size(), 1u);
  m.frames(1);
  EXPECT_EQ(m.text("Canvas/TimerText"), "0 : -1");
  EXPECT_EQ(m.store->getInt("Seconds"), 101);
}

TEST(MissionTimer, AResultBeforeTheLimitStopsTheTimeOut) {
  MissionWorld m(4);
  m.runTo(30.0);
  m.result(3);
  m.runTo(130.0);
  EXPECT_EQ(m.events("result"), std::vector<std::string>{"result 3"});
  EXPECT_EQ(m.text("Canvas/TimerText"), "1 : 10");
}

TEST(MissionTimer, NoTimeOutIsSentWhenTheLevelIsAlreadyOver) {
  MissionWorld m(4);
  m.runTo(50.0);
  GameController::IsGameOver = true;  // as a sender that ended the level without the controller
  m.runTo(101.0);
  EXPECT_TRUE(m.events("result").empty());
  EXPECT_EQ(m.count("message", "Main\\ Camera GameOverMessage 2"), 0);
}

// "Seconds" changes every frame; the store keeps it in memory and reaches the file at
// most once a second.
TEST(MissionTimer, SecondsEveryFrameDoesNotWriteTheFileEveryFrame) {
  const auto dir = std::filesystem::temp_directory_path() / ("farm-level-seconds-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto prefs = PrefStore::open(prefsFile(dir));
  PrefStore::TimePoint clock{};
  prefs->setClock([&] { return clock; });
  MissionWorld m(4, PlatformCode::DesktopEditor, std::move(prefs));
  m.frames(1);
  m.store->flush();
  for (int i = 0; i < 50; ++i) {
    m.frames(1);
    EXPECT_EQ(m.store->dirtyCount(), 1u) << "frame " << i << ": Seconds waits in memory";
    clock += std::chrono::milliseconds(16);
  }
  clock += std::chrono::milliseconds(500);
  m.frames(1);
  EXPECT_EQ(m.store->dirtyCount(), 0u) << "flushed once its oldest write is a second old";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace farm
