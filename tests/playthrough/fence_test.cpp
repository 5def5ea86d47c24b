// What looks solid is solid: every drivable machine driven into the valley's fences, head on
// and glancing, level and with its nose up (off a bump, down the bank), at its top speed and
// half as fast again, is held on its side of the fence; the open yard gate is driven through.
#include <gtest/gtest.h>

#include <cmath>

#include "app/cli/setup.h"
#include "engine/physics/physics.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "missions/harvest.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using test::PlayWorld;

const std::string kTemplates = std::string(FARM_SOURCE_DIR) + "/assets/templates";

// A machine of `name` set down in the valley, on its own: the level's vehicles are put away
// and a harvester has no crop here to finish (which would end the level).
VehicleController* place(PlayWorld& p, const char* name, Vec3 at) {
  for (GameObject* o : p.world.findAllWithTag("Player")) o->setActive(false);
  VehicleController* vc = app::placeBareVehicle(p.world, kTemplates, name, at);
  if (vc)
    for (auto* h : vc->gameObject().getComponentsInChildren<game::Harvesting>()) h->setEnabled(false);
  return vc;
}

struct FenceRun {
  const char* fence;
  Vec3 start;
  float yaw;    // degrees, 0 faces +z, 90 faces +x
  float pitch;  // degrees, negative: nose up
  float line;   // the fence's x (alongX) or z, which the vehicle must not cross
  bool alongX;
};

// The field's east fence (x = 9) from inside the field, its west fence (x = -72) off the lane
// out of the yard, its north fence (z = -15) off the valley road, the parking yard's north
// fence (z = 103).
const FenceRun kRuns[] = {
    {"field east, head on", {-8, 0, -40}, 90, 0, 9, true},
    {"field east, head on, nose up", {-8, 0, -40}, 90, -8, 9, true},
    {"field east, glancing", {3, 0, -60}, 20, 0, 9, true},
    {"field east, glancing, nose up", {1, 0, -55}, 30, -8, 9, true},
    {"field west, off the lane", {-80, 0, -85}, 35, 0, -72, true},
    {"field west, off the lane, nose up", {-80, 0, -85}, 45, -8, -72, true},
    {"field north, off the road", {-20, 0, -8}, 130, 0, -15, false},
    {"parking north, head on, nose up", {24, 0, 85}, 0, -8, 103, false},
};

class SolidFences : public testing::TestWithParam<const char*> {};

TEST_P(SolidFences, TheMachineIsHeldOnItsSideAtAnySpeed) {
  const char* vehicle = GetParam();
  for (const FenceRun& r : kRuns)
    for (float pace : {1.0f, 1.5f}) {
      SCOPED_TRACE(testing::Message() << r.fence << " at " << pace << " times the top speed");
      PlayWorld p;
      ASSERT_TRUE(p.world.loadSceneNow(3));
      p.world.runFrame(test::kFrame);
      VehicleController* vc = place(p, vehicle, r.start);
      ASSERT_NE(vc, nullptr);
      const Quat heading = glm::angleAxis(glm::radians(r.yaw), Vec3(0, 1, 0));
      vc->transform().setRotation(heading);
      for (int f = 0; f < 30; ++f) p.world.runFrame(test::kFrame);  // on its wheels
      if (r.pitch != 0) vc->transform().setRotation(heading * glm::angleAxis(glm::radians(r.pitch), Vec3(1, 0, 0)));
      vc->gameObject().getComponent<Rigidbody>()->setVelocity(vc->transform().forward() * vc->topSpeed * pace);
      vc->gameObject().getComponent<VehicleStandardInput>()->Racepressed();
      const Vec3 forward = vc->transform().forward();
      const float sign = (r.alongX ? forward.x : forward.z) > 0 ? 1.0f : -1.0f;
      float furthest = -1e9f;
      for (int f = 0; f < 60 * 3; ++f) {
        p.world.runFrame(test::kFrame);
        const Vec3 at = vc->transform().position();
        furthest = std::max(furthest, sign * ((r.alongX ? at.x : at.z) - r.line));
      }
      EXPECT_GT(furthest, -7.0f) << "never reached the fence";
      EXPECT_LT(furthest, 0.0f) << "through or over the fence";
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, SolidFences,
                         testing::Values("tractor_red", "tractor_green", "tractor_blue", "tractor_yellow", "truck", "car",
                                         "loader", "harvester", "forklift"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The yard's double gate stands open: the fence holds, the gateway lets a vehicle out.
TEST(SolidFencesGate, TheOpenYardGateIsDrivenThrough) {
  for (const char* vehicle : {"truck", "harvester"}) {
    SCOPED_TRACE(vehicle);
    PlayWorld p;
    ASSERT_TRUE(p.world.loadSceneNow(3));
    p.world.runFrame(test::kFrame);
    VehicleController* vc = place(p, vehicle, {-80, 0, -101});
    ASSERT_NE(vc, nullptr);
    vc->gameObject().getComponent<VehicleStandardInput>()->Racepressed();
    for (int f = 0; f < 60 * 6 && vc->transform().position().z < -80; ++f) p.world.runFrame(test::kFrame);
    EXPECT_GT(vc->transform().position().z, -80.0f) << "held at the gateway";
  }
}

// A cab leaning on a fence is held by the fence, and the level goes on: only the rails one
// sees are scenery a cab guard crashes into; the barrier above them that holds a high body
// is not (a tractor's side guard, 1.6 m up, met it taking the road's bend).
TEST(SolidFencesTop, ATractorLeaningOnTheRoadsideFenceIsHeldWithoutACrash) {
  PlayWorld p;
  ASSERT_TRUE(p.world.loadSceneNow(3));
  p.world.runFrame(test::kFrame);
  // Along the fence at z = -15, its right side a hand's width off it, steering into it.
  VehicleController* vc = place(p, "tractor_red", {-64, 0, -14.0f});
  ASSERT_NE(vc, nullptr);
  vc->transform().setRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
  for (int f = 0; f < 30; ++f) p.world.runFrame(test::kFrame);
  vc->gameObject().getComponent<VehicleStandardInput>()->Racepressed();
  float nearest = 1e9f;
  for (int f = 0; f < 60 * 5; ++f) {
    vc->steerInput = 0.4f;
    p.world.runFrame(test::kFrame);
    nearest = std::min(nearest, vc->transform().position().z);
  }
  EXPECT_LT(nearest, -14.05f) << "never leant on the fence";
  EXPECT_GT(nearest, -15.0f) << "through the fence";
  EXPECT_FALSE(game::GameController::IsGameOver) << "a crash";
  EXPECT_EQ(p.plays("Sounds/crash"), 0);
}

}  // namespace
}  // namespace farm
