// Test entry: registers every component class once, then runs GoogleTest.
#include <gtest/gtest.h>

#include <cstdio>

#include "level/game_controller.h"
#include "support/fixtures.h"

namespace {

// The level's flags are class-wide: a test that leaves one set (paused, over, started) hands
// the next test in the same process a level it did not load. Each offender is named and fails
// the run; the flags are then reset so one offender does not name its followers too.
class LevelFlagsGuard : public testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const testing::TestInfo& test) override {
    using farm::game::LevelFlags;
    if (LevelFlags::atReset()) return;
    std::fprintf(stderr,
                 "%s.%s left the level flags set (IsGamePaused %d, isstarted %d, IsGameOver %d, showSteering %d, "
                 "counter %d): its world should hold a test::LevelFlagsReset\n",
                 test.test_suite_name(), test.name(), LevelFlags::IsGamePaused, LevelFlags::isstarted, LevelFlags::IsGameOver,
                 LevelFlags::showSteering, LevelFlags::counter);
    LevelFlags::reset();
    failed = true;
  }
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  farm::test::registerAllTypes();
  auto* guard = new LevelFlagsGuard;  // owned by GoogleTest's listener list
  testing::UnitTest::GetInstance()->listeners().Append(guard);
  const int result = RUN_ALL_TESTS();
  return result != 0 || guard->failed ? 1 : 0;
}
