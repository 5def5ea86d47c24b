// The animal levels: level 3 (walk the cow up the ramp, then drive the rig along the route
// to the parking spot) and level 8 (walk it down from the bed to the pen). What their scenes
// must hold so the walk can succeed at all; a pause during the walk keeps the driving
// controls hidden; what each win leaves (checked by the every-control play-through, which
// plays them with the scripted driver's finger on the joystick and on the pedals and wheel).
#include <gtest/gtest.h>

#include "drivers/animal_driver.h"
#include "engine/anim/animation.h"
#include "engine/cameras/cameras.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "missions/load_animal.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"
#include "vehicle/activation.h"
#include "vehicle/rotation.h"

namespace farm {
namespace {

using drivers::AnimalDriver;
using drivers::LevelOutcome;
using game::GameController;
using game::LoadAnimal;
using test::PlayWorld;

LoadAnimal& animal(PlayWorld& p) {
  if (auto* l = p.world.findComponentOfType<LoadAnimal>()) return *l;
  throw std::runtime_error("no LoadAnimal");
}

TEST(AnimalLevelScenes, StartInTheWalkWithWhatTheWalkNeeds) {
  for (int level : {3, 8}) {
    SCOPED_TRACE("level " + std::to_string(level));
    PlayWorld p;
    ASSERT_TRUE(p.world.loadSceneNow(level + 3));
    test::runFrames(p.world, 30);  // the cow settles where it stands
    LoadAnimal& cow = animal(p);
    EXPECT_EQ(cow.unloading, level == 8);
    GameObject* bed = p.world.find("back_body");
    ASSERT_NE(bed, nullptr);
    EXPECT_LT(glm::length(bed->transform().lossyScale() - Vec3(1.0f)), 1e-5f);  // the cow keeps its shape on it
    auto* anim = cow.getComponent<Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_NE(anim->find("walk"), nullptr);
    EXPECT_NE(anim->find("idle"), nullptr);
    ASSERT_NE(cow.getComponent<CharacterController>(), nullptr);

    // The walk's starting state: rig held, camera on the animal, driving controls away.
    EXPECT_EQ(p.world.findComponentOfType<game::ActiveCarSeleced>(), nullptr);
    EXPECT_TRUE(cow.tractor->getComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(cow.tractor->getComponent<game::Rotation>()->enabled());
    EXPECT_FALSE(cow.controls->activeSelf());
    EXPECT_FALSE(cow.arrow->activeSelf());
    GameObject& cam = p.at("Main Camera");
    auto* follow = cam.getComponent<SmoothFollowCamera>();
    EXPECT_TRUE(follow->enabled());
    EXPECT_TRUE(follow->target->isChildOf(cow.transform()));
    EXPECT_FALSE(cam.getComponent<VehicleCameraController>()->enabled());

    // The target at the height the cow stands at there: a marker above or below would keep
    // the distance over the limit however close it walks.
    const Vec3 t = cow.target->transform().position();
    const bool onBed = level == 3;
    const float standing = onBed ? bed->transform().position().y : 0.0f;
    EXPECT_NEAR(t.y, standing, 0.15f);
    if (level == 8) {
      EXPECT_NEAR(cow.transform().position().y, bed->transform().position().y, 0.15f);
    }

    // The joystick clear of the steering wheel's touch area.
    const Rect pad = cow.joystik->getComponent<ui::RectTransform>()->screenRect();
    auto& wheel = *cow.tractor->getComponent<game::Rotation>();
    wheel.start();  // disabled until the hand-over: lay its areas out as they will be then
    const float h = static_cast<float>(p.world.screen().height);
    const Rect area{wheel.steeringRect2.x, h - wheel.steeringRect2.y - wheel.steeringRect2.height, wheel.steeringRect2.width,
                    wheel.steeringRect2.height};
    const bool overlap =
        pad.x < area.x + area.width && area.x < pad.x + pad.width && pad.y < area.y + area.height && area.y < pad.y + pad.height;
    EXPECT_FALSE(overlap) << "pad " << pad.x << "," << pad.y << " area " << area.x << "," << area.y;
    EXPECT_TRUE(p.faults().empty()) << p.faults().front();
  }
}

TEST(AnimalLevelScenes, LoadingKeepsTheParkingShutUntilTheRouteEnds) {
  PlayWorld p;
  ASSERT_TRUE(p.world.loadSceneNow(6));
  test::runFrames(p.world, 10);
  EXPECT_FALSE(p.at("Parking/ParkingSpot").getComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(p.at("Route").activeSelf());
  // Hitched by the scene: the trailer hangs on the tractor's joint, free to roll.
  auto* joint = p.at("Vehicles/Tractor Blue").getComponent<CharacterJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_FALSE(joint->connectedBody->isKinematic());
  EXPECT_TRUE(joint->isConnected());
}

// A pause while the cow walks brings back what the walk shows, not the driving controls
// the level keeps for the tractor; the cow is still walked home and the rig driven after.
TEST(AnimalLevelPlay, APauseDuringTheWalkKeepsTheDrivingControlsHidden) {
  PlayWorld p;
  ASSERT_TRUE(p.world.loadSceneNow(6));
  AnimalDriver driver;
  ASSERT_TRUE(p.runUntilStarted(30, &driver));
  for (int f = 0; f < 60; ++f) {
    driver.step(p.world);
    test::runFrames(p.world, 1);
  }
  ASSERT_FALSE(p.at("Canvas/Controls").activeSelf());
  std::string error;
  ASSERT_TRUE(ui::tap(p.world, "Canvas/PauseButton", &error)) << error;
  test::runFrames(p.world, 3);
  ASSERT_TRUE(GameController::IsGamePaused);
  ASSERT_TRUE(ui::tap(p.world, "Canvas/PauseDialog/Resume", &error)) << error;
  test::runFrames(p.world, 3);
  EXPECT_FALSE(GameController::IsGamePaused);
  EXPECT_FALSE(p.at("Canvas/Controls").activeSelf()) << "the resume showed the tractor's controls during the walk";
  EXPECT_TRUE(p.at("Canvas/Joystick").activeInHierarchy());
  const LevelOutcome r = drivers::runLevel(p.world, &driver);
  EXPECT_TRUE(r.completed()) << drivers::describe(r);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace

test::WinCheck test::loadingLevelWon() {
  return {nullptr, [](PlayWorld& p, const LevelOutcome&, drivers::LevelDriver&) {
            LoadAnimal& cow = animal(p);
            EXPECT_TRUE(cow.loaded());
            // It rode the whole way: still on the bed, upright, inside the slats.
            const Transform& bed = p.world.find("back_body")->transform();
            const Vec3 local = bed.inverseTransformPoint(cow.transform().position());
            EXPECT_LT(std::abs(local.x), 0.8f);
            EXPECT_LT(std::abs(local.z), 2.0f);
            EXPECT_NEAR(local.y, 0, 0.1f);
            EXPECT_GT(cow.transform().up().y, 0.95f);
            EXPECT_FALSE(p.at("Ramp").activeSelf());
          }};
}

// Down the ramp to the trough: the cow walks down it, not over it, and the result comes
// one delayed report after it arrives.
test::WinCheck test::unloadingLevelWon() {
  struct Way {
    double arrived = -1;
    float lowest = 10;  // the cow's height over the ramp, sampled on the way down
  };
  auto way = std::make_shared<Way>();
  return {[way](PlayWorld& p) {
            LoadAnimal& cow = animal(p);
            const double t = p.world.time().timeSinceLevelLoadAsDouble();
            if (way->arrived < 0 && !cow.joystik->activeSelf()) way->arrived = t;
            const Vec3 local = p.at("Ramp").transform().inverseTransformPoint(cow.transform().position());
            if (std::abs(local.z) < 1.5f) way->lowest = std::min(way->lowest, std::abs(local.y));
          },
          [way](PlayWorld& p, const LevelOutcome& r, drivers::LevelDriver&) {
            LoadAnimal& cow = animal(p);
            EXPECT_NEAR(r.seconds - way->arrived, 3.0, 0.05);  // one delayed report, the first that comes due
            EXPECT_LT(way->lowest, 0.3f) << "the cow strode over the ramp instead of down it";
            EXPECT_LT(cow.transform().position().y, 0.2f);
            EXPECT_LT(cow.distance(), 1.0f);
            EXPECT_EQ(p.log.eventsOf("result").size(), 1u);
          }};
}

}  // namespace farm
