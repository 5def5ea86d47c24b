// Levels 7 and 9, the silage: what each win leaves, checked by the every-control
// play-through. Level 7's load grows under the falling silage while the rig waits, then the
// scripted driver takes the hitched rig along the gates to the silo's bay; level 9's
// unloading plays itself. (Level 7 left standing is in standing_still_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "level/game_controller.h"
#include "missions/silage.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"

namespace farm {

using drivers::LevelOutcome;
using test::PlayWorld;

test::WinCheck test::silageLevelWon() {
  return {nullptr, [](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver&) {
            const GameObject& load = p.at("Trailers/Trailer 0/trailer/Load");
            EXPECT_NEAR(load.transform().localScale().z, 1.005f, 1e-3f);
            EXPECT_FALSE(p.at("SilageFall").getComponent<ParticleSystem>()->isEmitting());
            // The rig stands in the bay by the silo, the trailer still on its hitch.
            const Vec3 spot = p.at("ParkingSpot").transform().position();
            const Vec3 trailer = p.at("Trailers/Trailer 0/trailer").transform().position();
            EXPECT_LT(std::hypot(trailer.x - spot.x, trailer.z - spot.z), 8.0f);
          }};
}

// The unloading plays itself: from the moment the objective goes the view holds still on
// the pile, and the success comes 4 s later.
test::WinCheck test::silageUnloadWon() {
  auto hidden = std::make_shared<double>(-1);
  return {[hidden](PlayWorld& p) {
            if (*hidden >= 0 || !game::GameController::isstarted) return;
            *hidden = p.world.time().timeSinceLevelLoadAsDouble();
            // Both follow cameras are off, so the viewpoint holds from this frame on.
            EXPECT_EQ(p.at("Main Camera").transform().position(), p.at("UnloadView").transform().position());
            EXPECT_FALSE(p.at("Trailers/Trailer 0/trailer/Load").activeSelf());
            EXPECT_TRUE(p.at("SiloPile").activeSelf());
          },
          [hidden](PlayWorld& p, const LevelOutcome& r, drivers::LevelDriver&) {
            ASSERT_GE(*hidden, 0);
            EXPECT_NEAR(r.seconds, *hidden + 4.0, 0.05);
            EXPECT_EQ(p.at("Main Camera").transform().position(), p.at("UnloadView").transform().position());
            EXPECT_FALSE(game::GameController::showSteering) << "the unloading shows no wheel";
          }};
}

}  // namespace farm
