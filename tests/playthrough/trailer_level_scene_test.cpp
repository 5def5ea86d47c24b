// What level 0's scene must hold for the level flow, the vehicles, the route and the parking
// spot to find each other, checked on the loaded scene.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "missions/trailer_parking.h"
#include "missions/way_point_change.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

constexpr int kIgnoreRaycast = 2;

TEST(TrailerLevelScene, HoldsWhatTheMissionAndTheVehiclesLookUp) {
  test::PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(3));
  p.world.runFrame(1.0 / 60);
  for (const char* name : {"Main Camera", "Lights", "TimerText", "ScoreText", "ParkingSpot", "controls", "trailer"})
    EXPECT_NE(p.world.find(name), nullptr) << name;
  EXPECT_NE(p.world.findWithTag("Near"), nullptr);
  // "Lights" is found by name: only the environment light may carry it.
  EXPECT_NE(p.at("Lights").getComponent<Light>(), nullptr);
  int named = 0;
  std::function<void(Transform&)> count = [&](Transform& t) {
    named += t.gameObject().name() == "Lights";
    for (Transform* c : t.children()) count(*c);
  };
  for (GameObject* root : p.world.rootObjects()) count(root->transform());
  EXPECT_EQ(named, 1) << "another object named \"Lights\" would be found in the light's place";

  GameObject& spot = p.at("ParkingSpot");
  auto* parking = spot.getComponent<game::TrailerParking>();
  ASSERT_NE(parking, nullptr);
  EXPECT_EQ(parking->parkingimage->type, ui::Image::Type::Filled);
  EXPECT_EQ(spot.layer(), kIgnoreRaycast);
  ASSERT_NE(spot.getComponent<BoxCollider>(), nullptr);
  EXPECT_TRUE(spot.getComponent<BoxCollider>()->isTrigger());

  // The route: six or more "Box" gates on the ignore-ray-cast layer, only the first armed.
  auto* route = p.at("Vehicles/Tractor Red").getComponent<game::WayPointChange>();
  ASSERT_NE(route, nullptr);
  ASSERT_GE(route->wayPoints.size(), 6u);
  for (size_t i = 0; i < route->wayPoints.size(); ++i) {
    GameObject& wp = *route->wayPoints[i];
    EXPECT_EQ(wp.tag(), "Box") << i;
    EXPECT_EQ(wp.layer(), kIgnoreRaycast) << i;
    EXPECT_EQ(wp.getComponent<BoxCollider>()->enabled(), i == 0) << i;
  }
  // Trailer parts touching a tractor's guarded sides are no crash: they carry "Truck".
  for (int t = 0; t < 4; ++t)
    for (const char* part : {"Bed", "Drawbar"})
      EXPECT_EQ(p.at("Trailers/Trailer " + std::to_string(t) + "/trailer/" + part).tag(), "Truck") << t << part;
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

// The result dialog's main-menu (0) and next (2) buttons lead back into level 0 through
// the menu's Play and the level selection's tile and Play.
TEST(TrailerLevelScene, TheMenuAndTheLevelSelectionLeadBackToLevelZero) {
  for (int index : {0, 2}) {
    test::PlayWorld p(0);
    ASSERT_TRUE(p.world.loadSceneNow(index));
    p.world.runFrame(1.0 / 60);
    std::string error;
    const auto tap = [&](const char* path) {
      EXPECT_TRUE(ui::tap(p.world, path, &error)) << path << ": " << error;
      test::runFrames(p.world, 4);
    };
    if (index == 0) tap("Canvas/Buttons/Play");
    EXPECT_EQ(p.world.buildIndex(), 2) << index;
    tap("Canvas/Levels/Set1/Level 1");
    tap("Canvas/Select");
    test::runFrames(p.world, 3 * 60 + 2);
    EXPECT_EQ(p.world.buildIndex(), 3) << index;
    EXPECT_TRUE(p.faults().empty()) << p.faults().front();
  }
}

// The markings on the ground show exactly the zones that are live: the bay only once the
// route has opened the spot, the hitch zone until the hitch takes it.
TEST(TrailerLevelScene, ZoneMarkingsShowWhileTheirZonesAreLive) {
  test::PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(3));
  test::runFrames(p.world, 2);
  GameObject& bay = p.at("ParkingSpot/Zone");
  GameObject& hitch = p.at("Trailers/Trailer 0/trailer/HitchZone/Marker");
  EXPECT_FALSE(bay.activeSelf()) << "the spot is shut until the route ends";
  EXPECT_TRUE(hitch.activeInHierarchy());
  p.at("ParkingSpot").getComponent<BoxCollider>()->setEnabled(true);  // as the route's end does
  test::runFrames(p.world, 1);
  EXPECT_TRUE(bay.activeSelf());
  p.world.destroy(*p.at("Trailers/Trailer 0/trailer/HitchZone").getComponent<BoxCollider>());  // as the hitch does
  test::runFrames(p.world, 2);
  EXPECT_FALSE(hitch.activeSelf());
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace
}  // namespace farm
