// The edges of the world, driven into flat out in every level: a truck set down inside each
// edge, facing out, with the accelerator held, ends at the scenery that closes the level and
// never past it; a vehicle that falls off the world anyway ends the level as a crash does.
#include <gtest/gtest.h>

#include <cmath>

#include "app/cli/setup.h"
#include "engine/physics/physics.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using test::PlayWorld;

const std::string kTemplates = std::string(FARM_SOURCE_DIR) + "/assets/templates";

struct Edge {
  const char* name;
  Vec3 start;
  float yaw;   // degrees, facing the edge
  float line;  // the edge's coordinate along the heading (x for east and west, z else)
};

// The valley's hedges stand at 158 m out; the quarry's banks close its floor.
const Edge kValley[] = {{"north", {-20, 0, 100}, 0, 157},
                        {"south", {60, 0, -100}, 180, -157},
                        {"east", {100, 0, 20}, 90, 157},
                        {"west", {-100, 0, 0}, -90, -157}};
const Edge kQuarry[] = {{"north", {0, 0, 12}, 0, 22},
                        {"south", {9, 0, -30}, 180, -60.5f},
                        {"east", {20, 0, -30}, 90, 34.5f},
                        {"west", {-20, 0, -40}, -90, -36.5f}};

class WorldEdges : public testing::TestWithParam<int> {};

TEST_P(WorldEdges, ATruckDrivenIntoEachEdgeStaysInTheWorld) {
  const int level = GetParam();
  for (const Edge& e : level == 4 ? kQuarry : kValley) {
    SCOPED_TRACE(e.name);
    PlayWorld p;
    ASSERT_TRUE(p.world.loadSceneNow(level + 3));
    p.world.runFrame(test::kFrame);
    VehicleController* truck = app::placeBareVehicle(p.world, kTemplates, "truck", e.start);
    ASSERT_NE(truck, nullptr);
    truck->transform().setRotation(glm::angleAxis(glm::radians(e.yaw), Vec3(0, 1, 0)));
    truck->gameObject().getComponent<VehicleStandardInput>()->Racepressed();
    const bool alongX = e.name[0] == 'e' || e.name[0] == 'w';
    const float sign = e.line > 0 ? 1.0f : -1.0f;
    float furthest = -1e9f, lowest = 1e9f;
    for (int f = 0; f < 60 * 14; ++f) {
      p.world.runFrame(test::kFrame);
      const Vec3 at = truck->transform().position();
      furthest = std::max(furthest, sign * (alongX ? at.x : at.z));
      lowest = std::min(lowest, at.y);
    }
    // It got there (nothing stopped it short) and no further; it stayed on the ground.
    EXPECT_GT(furthest, std::fabs(e.line) - 8) << "stopped short of the edge";
    EXPECT_LT(furthest, std::fabs(e.line)) << "past the edge";
    EXPECT_GT(lowest, -1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, WorldEdges, testing::Range(0, 10),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

// The safety net, in every level: the lowest ground is the level's own (no stray collider
// deep below would hold the net off), and a vehicle dropped past it ends the level with the
// crash result and says why.
TEST(WorldEdgesNet, AVehicleThatFallsOffTheWorldEndsTheLevelAsACrash) {
  for (int level = 0; level < 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    PlayWorld p;
    ASSERT_TRUE(p.world.loadSceneNow(level + 3));
    p.world.runFrame(test::kFrame);
    float lowest = 0;
    ASSERT_TRUE(Physics::of(p.world).lowestStaticPoint(lowest));
    EXPECT_GT(lowest, -2.0f);
    EXPECT_LE(lowest, 0.0f);
    VehicleController* truck = app::placeBareVehicle(p.world, kTemplates, "truck", {0, lowest - 8, 0});
    ASSERT_NE(truck, nullptr);
    auto& controller = *p.at("Main Camera").getComponent<game::GameController>();
    for (int f = 0; f < 120 && !controller.handledResult(); ++f) p.world.runFrame(test::kFrame);
    EXPECT_EQ(controller.handledResult(), 2);
    EXPECT_EQ(game::GameController::lastCause(), "You left the farm");
    EXPECT_EQ(game::GameController::lastCauseKind(), game::Cause::LeftFarm);
  }
}

}  // namespace
}  // namespace farm
