// Every timed level left alone from its start: nobody touches a control, and the level ends
// as a game over at the limit its own timer was given, having stored the full time, no
// score and no level, with "Time is up" on the failure dialog and no crash. Each level's
// work stays undone (the cow unloaded, the bales on their pallets, no car parked), and where
// the controls stay on under the dialog (the silage pile) its buttons still take a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "level/timer.h"
#include "missions/load_animal.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using game::GameController;
using test::PlayWorld;

void cowStaysOff(PlayWorld& p) {
  auto* cow = p.world.findComponentOfType<game::LoadAnimal>();
  ASSERT_NE(cow, nullptr);
  EXPECT_FALSE(cow->loaded());
}

void balesStayOnThePallets(PlayWorld& p) { EXPECT_TRUE(p.world.findAllWithTag("loaded").empty()); }

void noCarIsParked(PlayWorld&) { EXPECT_EQ(GameController::counter, 0); }

void theResultButtonsStillAnswer(PlayWorld& p) {
  p.world.runFrame(test::kFrame);
  EXPECT_TRUE(p.at("Canvas/Controls").activeInHierarchy()) << "the full pile shows them every frame";
  // Later siblings draw on top and take the pointer first: the dialog must come after.
  const auto& canvas = p.at("Canvas").transform().children();
  const auto index = [&](const char* name) {
    return std::find_if(canvas.begin(), canvas.end(), [&](const Transform* t) { return t->gameObject().name() == name; }) -
           canvas.begin();
  };
  EXPECT_LT(index("Controls"), index("ResultDialog"));
  EXPECT_LT(index("Controls"), index("PauseDialog"));
  std::string error;
  ASSERT_TRUE(ui::tap(p.world, "Canvas/ResultDialog/Restart", &error)) << error;
  for (int i = 0; i < 5; ++i) p.world.runFrame(test::kFrame);
  EXPECT_LT(p.world.time().timeSinceLevelLoadAsDouble(), 1.0) << "the restart took the tap";
  EXPECT_FALSE(GameController::IsGameOver);
}

struct Still {
  int level;
  std::optional<int> myCar;                   // the shop's choice, where it matters
  std::function<void(PlayWorld&)> untouched;  // what of the level's own work stays undone
};

class StandingStill : public testing::TestWithParam<Still> {};

TEST_P(StandingStill, EndsTheLevelAtItsLimitWithNothingWon) {
  const Still& s = GetParam();
  PlayWorld p(s.myCar);
  const LevelOutcome r = drivers::playLevel(p.world, s.level, nullptr);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  GameObject& timer = p.at("Timer");
  const double limit = timer.getComponent<game::Timer>()->timeDelay;
  EXPECT_GT(limit, 0);
  EXPECT_NEAR(r.seconds, limit, 0.05);
  EXPECT_EQ(p.store->getInt("Seconds", 0), static_cast<int>(limit));
  EXPECT_EQ(p.store->getInt("Score", 0), 0);
  EXPECT_EQ(p.store->getInt("levels", 0), 0);
  EXPECT_EQ(p.plays("Sounds/crash"), 0);
  GameObject& cause = p.at("Canvas/ResultDialog/Cause");
  ASSERT_TRUE(cause.activeInHierarchy());
  EXPECT_EQ(cause.getComponent<ui::Text>()->text, "Time is up");
  if (s.untouched) s.untouched(p);
}

// Level 9 plays itself and has no limit to reach.
INSTANTIATE_TEST_SUITE_P(Levels, StandingStill,
                         testing::Values(Still{0, 0, nullptr}, Still{1, 0, nullptr}, Still{2, 2, nullptr},
                                         Still{3, std::nullopt, cowStaysOff}, Still{4, std::nullopt, nullptr},
                                         Still{5, 3, balesStayOnThePallets}, Still{6, std::nullopt, noCarIsParked},
                                         Still{7, std::nullopt, theResultButtonsStillAnswer},
                                         Still{8, std::nullopt, cowStaysOff}),
                         [](const testing::TestParamInfo<Still>& i) { return "Level" + std::to_string(i.param.level); });

}  // namespace
}  // namespace farm
