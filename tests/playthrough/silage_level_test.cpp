// Level 7, silage filling and drive, played headless through the real controls: the load
// grows under the falling silage while the rig waits, then the scripted driver takes the
// hitched rig along the gates to the silo's bay with a quarter of the limit to spare. Left
// standing, the level times out; the controls the full pile keeps showing stay under the
// result dialog, whose buttons still answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/spectator.h"
#include "drivers/trailer_driver.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "missions/silage.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using drivers::TrailerDriver;
using test::PlayWorld;

TEST(SilageLevelPlay, TheScriptedDriverFillsAndParksTheRig) {
  PlayWorld p;
  TrailerDriver driver;
  const LevelOutcome r = drivers::playLevel(p.world, 7, &driver);
  ASSERT_TRUE(r.completed()) << drivers::describe(r);
  EXPECT_LE(r.seconds, 0.75 * game::GameController::TimerPerlevel[7]);
  const GameObject& load = p.at("Trailers/Trailer 0/trailer/Load");
  EXPECT_NEAR(load.transform().localScale().z, 1.005f, 1e-3f);
  EXPECT_FALSE(p.at("SilageFall").getComponent<ParticleSystem>()->isEmitting());
  // The rig stands in the bay by the silo, the trailer still on its hitch.
  const Vec3 spot = p.at("ParkingSpot").transform().position();
  const Vec3 trailer = p.at("Trailers/Trailer 0/trailer").transform().position();
  EXPECT_LT(std::hypot(trailer.x - spot.x, trailer.z - spot.z), 8.0f);
  EXPECT_EQ(p.plays("Sounds/win"), 1);
  EXPECT_EQ(p.plays("Sounds/crash"), 0);
  EXPECT_EQ(p.store->getInt("Score", 0), 1000);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

TEST(SilageLevelPlay, StandingStillTimesOutAndTheResultButtonsStillAnswer) {
  PlayWorld p;
  const LevelOutcome r = drivers::playLevel(p.world, 7, nullptr);
  EXPECT_EQ(r.result, game::kGameOver) << drivers::describe(r);
  EXPECT_NEAR(r.seconds, 150, 0.05);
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
  EXPECT_FALSE(game::GameController::IsGameOver);
}

TEST(SilageLevelPlay, TheUnloadingPlaysItselfAndSucceeds4sAfterTheObjective) {
  PlayWorld p;
  ASSERT_TRUE(p.world.loadSceneNow(12));
  double hidden = -1;
  LevelOutcome r;
  for (int i = 0; i < 60 * 60 && r.result == 0; ++i) {
    p.world.runFrame(test::kFrame);
    if (hidden < 0 && game::GameController::isstarted) {
      hidden = p.world.time().timeSinceLevelLoadAsDouble();
      // Both follow cameras are off, so the viewpoint holds from this frame on.
      EXPECT_EQ(p.at("Main Camera").transform().position(), p.at("UnloadView").transform().position());
      EXPECT_FALSE(p.at("Trailers/Trailer 0/trailer/Load").activeSelf());
      EXPECT_TRUE(p.at("SiloPile").activeSelf());
    }
    r.result = drivers::shownResult(p.world);
  }
  ASSERT_GE(hidden, 0);
  EXPECT_EQ(r.result, game::kMissionCompleted);
  EXPECT_NEAR(p.world.time().timeSinceLevelLoadAsDouble(), hidden + 4.0, 0.05);
  EXPECT_EQ(p.at("Main Camera").transform().position(), p.at("UnloadView").transform().position());
  EXPECT_FALSE(game::GameController::showSteering) << "the unloading shows no wheel";
  EXPECT_EQ(p.plays("Sounds/win"), 1);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace
}  // namespace farm
