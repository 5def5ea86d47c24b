// The harvester and the growing crop on small fixtures: the test mission scene's level
// controller, a kinematic machine whose cutting head (a child) holds the trigger volume and
// `Harvesting`, plants switched on inside the head a few per frame, and a `Crop` object.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "level/mission_world.h"
#include "missions/harvest.h"
#include "physics/builders.h"

namespace farm {
namespace {

using game::Crop;
using game::GameController;
using game::Harvesting;

constexpr int kPerFrame = 5;
constexpr float kSpacing = 0.04f;  // a row of plants, this far apart

struct Machine {
  test::MissionWorld m{4};
  GameObject* machine;
  GameObject* ground;
  Harvesting* head;
  std::vector<GameObject*> bales;
  std::vector<GameObject*> plants;  // standing in a row away from the machine until fed

  explicit Machine(int plantCount, int baleCount = 3) {
    Physics::of(m.world);
    ground = &test::makeGround(m.world);
    machine = &test::makeBox(m.world, "Harvester", {0, 1.5f, 0}, {3, 2, 6}, 8000, true);
    GameObject& h = m.world.createObject("Head", &machine->transform());
    h.transform().setLocalPosition({0, -0.5f, 4});
    auto& volume = h.addComponent<BoxCollider>();
    volume.setSize({4, 2, 1.5f});
    volume.setTrigger(true);
    head = &h.addComponent<Harvesting>();
    head->baleMass = 300;
    for (int i = 0; i < baleCount; ++i) {
      GameObject& b = m.world.createObject("Bale " + std::to_string(i), &machine->transform());
      b.setTag("Bale");
      b.transform().setLocalPosition({0, 0.5f, -2.87f});
      b.addComponent<BoxCollider>().setSize({1.2f, 1.2f, 1.2f});
      b.setActive(false);
      bales.push_back(&b);
      head->bales.emplace_back(&b);
    }
    for (int i = 0; i < plantCount; ++i) {
      GameObject& p = test::makeTrigger(m.world, "Plant " + std::to_string(i), {0, 1, 8 + kSpacing * i}, {0.05f, 2, 0.05f});
      p.setTag("maize");
      plants.push_back(&p);
    }
  }
  // Drives the machine on along the row by a few plants; returns how many still stand.
  size_t feed() {
    machine->transform().setPosition(machine->transform().position() + Vec3(0, 0, kPerFrame * kSpacing));
    m.frames(1);
    fed = 0;
    for (GameObject* p : plants) fed += !p->activeSelf();
    return plants.size() - fed;
  }
  int completions() const { return m.count("result", "1"); }
  size_t fed = 0;
};

TEST(Harvesting, EveryHundredPlantsShowABaleAndEveryTwoHundredPushOneOut) {
  struct Case {
    int plants;
    int shown;     // bales shown (active) when the field is empty
    int released;  // bales with a body, off the machine
  };
  for (const Case c : {Case{150, 1, 0}, Case{400, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.plants) + " plants");
    Machine h(c.plants);
    h.m.frames(1);
    int firstMove = -1, released0 = -1;
    Vec3 lastLocal{0.0f};
    for (int frame = 0; h.feed() > 0 || h.m.world.findWithTag("maize") || h.head->pushing(); ++frame) {
      ASSERT_LT(frame, 600);
      GameObject& b0 = *h.bales[0];
      if (firstMove < 0 && h.head->pushing()) firstMove = frame;
      if (firstMove >= 0 && released0 < 0) {
        if (b0.getComponent<Rigidbody>()) {
          released0 = frame;
          EXPECT_EQ(b0.transform().parent(), nullptr);
          EXPECT_NEAR(glm::length(b0.transform().position() - h.machine->transform().transformPoint(lastLocal)), 0, 1e-3f)
              << "the bale keeps its place in the world when it drops";
        } else {
          lastLocal = b0.transform().localPosition();
        }
      }
      if (h.fed >= 100) {
        EXPECT_TRUE(b0.activeSelf());
      }
    }
    int shown = 0, released = 0;
    for (GameObject* b : h.bales) {
      shown += b->activeSelf();
      released += b->getComponent<Rigidbody>() != nullptr;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(h.head->taken(), c.plants % Harvesting::kBaleDone);
    if (c.released > 0) {
      // 13 frames of sliding from x -0.2 to -2.6 while rising to y 2, dropped on the 14th.
      EXPECT_EQ(released0 - firstMove, 13);
      EXPECT_NEAR(lastLocal.x, -2.6f, 1e-4f);
      EXPECT_NEAR(lastLocal.y, 2.0f, 1e-4f);
      EXPECT_NEAR(lastLocal.z, -2.87f, 1e-4f);
      // The second is released from where it was shown, the frame its 200th plant came in.
      EXPECT_NEAR(h.bales[1]->transform().position().z, h.machine->transform().transformPoint({0, 0.5f, -2.87f}).z, 0.05f);
      EXPECT_EQ(h.bales[1]->getComponent<Rigidbody>()->mass(), 300);
    }
    // Completed 1.5 s after the last plant went, once.
    const double emptied = h.m.world.time().timeSinceLevelLoadAsDouble();
    h.m.runTo(emptied + Harvesting::kReportDelay - 0.1);
    EXPECT_EQ(h.completions(), 0);
    h.m.frames(240);
    EXPECT_EQ(h.completions(), 1);
    EXPECT_TRUE(h.m.log.eventsOf("fault").empty());
  }
}

TEST(Harvesting, TakesBodiesAsPlantsButLeavesTheGroundAndSaysSoOnce) {
  Machine h(0);
  GameObject& car = test::makeBox(h.m.world, "Traffic Car", {0, 1, 30}, {1.8f, 1.2f, 4}, 1200, true);
  h.m.frames(2);
  car.transform().setPosition(h.machine->transform().transformPoint({0, -0.5f, 4}));
  h.m.frames(3);
  EXPECT_FALSE(car.activeSelf());
  EXPECT_EQ(h.head->taken(), 1);
  // The head reaches into the ground box: it stays, and the warning comes once.
  h.machine->transform().setPosition({0, 0.5f, 0});
  h.m.frames(10);
  h.machine->transform().setPosition({0, 0.6f, 0});
  h.m.frames(10);
  EXPECT_TRUE(h.ground->activeSelf());
  EXPECT_EQ(h.head->taken(), 1);
  int warnings = 0;
  for (const std::string& s : h.m.log.messages()) warnings += s.find("Ground") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  // No plant in the scene at all: completed 1.5 s after start.
  h.m.runTo(Harvesting::kReportDelay - 0.1);
  EXPECT_EQ(h.completions(), 0);
  h.m.frames(12);
  EXPECT_EQ(h.completions(), 1);
}

TEST(Harvesting, MorePlantsThanBalesCountOnAndWarnOnce) {
  Machine h(450, 1);
  h.m.frames(1);
  while (h.feed() > 0 || h.head->pushing()) {
  }
  h.m.frames(120);
  EXPECT_EQ(h.head->baleNumber(), 2);
  EXPECT_EQ(h.head->taken(), 50);
  int warnings = 0;
  for (const std::string& s : h.m.log.messages()) warnings += s.find("no bale") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(h.completions(), 1);
  EXPECT_TRUE(h.m.log.eventsOf("fault").empty());
}

struct Field {
  test::MissionWorld m{4};
  Crop* crop = nullptr;
  explicit Field(bool startedFirst = false) {
    if (startedFirst) m.runUntilStarted();
    GameObject& o = m.world.createObject("Crop");
    o.transform().setLocalScale({2, 1, 2});
    crop = &o.addComponent<Crop>();
  }
  int completions() const { return m.count("result", "1"); }
};

TEST(Crop, GrowsByFramesAndReports9sLater) {
  Field f;
  f.m.frames(534);
  EXPECT_FALSE(f.crop->grown());
  EXPECT_NEAR(f.crop->size(), 1.001f, 1e-4f);
  EXPECT_EQ(f.crop->transform().localScale(), Vec3(1, f.crop->size(), 1));
  f.m.frames(1);
  ASSERT_TRUE(f.crop->grown());
  const double due = f.m.world.time().timeSinceLevelLoadAsDouble() + Crop::kReportDelay;
  f.m.runTo(due - 0.05);
  EXPECT_EQ(f.completions(), 0);
  f.m.frames(6);  // a success stops the clock: count frames from here on
  EXPECT_EQ(f.completions(), 1);
  f.m.frames(180);
  EXPECT_EQ(f.completions(), 1);
}

TEST(Crop, ThePauseDialogNeitherStopsTheGrowthNorLosesTheReport) {
  Field f(true);
  f.m.tap("Canvas/PauseButton");
  ASSERT_TRUE(GameController::IsGamePaused);
  const float before = f.crop->size();
  f.m.frames(100);
  EXPECT_NEAR(f.crop->size() - before, 100 * Crop::kGrowth, 1e-3f) << "grows per frame, paused or not";
  f.m.tap("Canvas/PauseDialog/Resume");
  while (!f.crop->grown()) f.m.frames(1);
  // A pause pressed in the frame the report comes due (the press lands in the frame's
  // input, before its due calls, so the call sees the flag with the clock still moving).
  const double due = f.m.world.time().timeSinceLevelLoadAsDouble() + Crop::kReportDelay;
  f.m.runTo(due - 0.01);
  GameController::IsGamePaused = true;
  f.m.frames(1);
  EXPECT_EQ(f.completions(), 0);
  f.m.frames(60);
  EXPECT_EQ(f.completions(), 0) << "still paused";
  GameController::IsGamePaused = false;
  f.m.frames(30);
  EXPECT_EQ(f.completions(), 1);
  f.m.frames(600);
  EXPECT_EQ(f.completions(), 1);
}

TEST(Crop, AReportDueAfterTheLevelEndedIsDropped) {
  Field f;
  f.m.frames(540);
  ASSERT_TRUE(f.crop->grown());
  f.m.result(game::kGameOver);
  f.m.runTo(f.m.world.time().timeSinceLevelLoadAsDouble() + Crop::kReportDelay + 1);
  EXPECT_EQ(f.m.count("result", "1"), 0);
  EXPECT_EQ(f.m.count("result", "1 ignored"), 0);
  EXPECT_TRUE(f.crop->reported() == false);
}

}  // namespace
}  // namespace farm
