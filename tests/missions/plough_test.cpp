// Ploughing on a small field: the test mission scene's level controller, a ground, patches
// (tag "Box", a mesh renderer, a box collider) and the implement with `Plough`, moved by
// hand over the patches; the real ray casts and delayed calls do the rest.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "level/mission_world.h"
#include "missions/plough.h"
#include "physics/builders.h"

namespace farm {
namespace {

using game::Plough;

struct Field {
  test::MissionWorld m{4};
  std::shared_ptr<Material> soil;
  GameObject* implement;
  Plough* plough;

  Field() {
    Physics::of(m.world);
    test::makeGround(m.world);
    soil = m.world.resources().load<Material>("Materials/Soil");
    implement = &m.world.createObject("Plough");
    plough = &implement->addComponent<Plough>();
    plough->mat = soil;
    plough->Rayheight = 0.5f;
    over({0, 0, -30});  // off the field until a case moves it
  }
  GameObject& patch(const std::string& name, Vec3 at, int layer = 0) {
    GameObject& p = m.world.createObject(name);
    p.setTag("Box");
    p.setLayer(layer);
    p.transform().setPosition(at);
    p.addComponent<MeshRenderer>().setMaterial(m.world.resources().load<Material>("Materials/Grass"));
    auto& box = p.addComponent<BoxCollider>();
    box.setSize({4, 0.1f, 4});
    box.setTrigger(true);
    return p;
  }
  void over(Vec3 at) { implement->transform().setPosition(at + Vec3(0, 0.8f, 0)); }
  bool soilOn(const GameObject& p) const { return p.getComponent<MeshRenderer>()->materials.front() == soil; }
  int completions() const { return m.count("result", "1"); }
};

TEST(Plough, EachPatchChangesOnceAndTheLevelIsCompletedOnce1_5sAfterTheLast) {
  Field f;
  GameObject& a = f.patch("A", {0, 0.05f, 0});
  GameObject& b = f.patch("B", {4, 0.05f, 0});
  f.m.frames(1);
  EXPECT_FALSE(f.soilOn(a));
  EXPECT_TRUE(a.compareTag("Box"));

  f.over({0, 0, 0});
  f.m.frames(1);
  EXPECT_TRUE(f.soilOn(a));
  EXPECT_FALSE(a.getComponent<BoxCollider>()->enabled());
  EXPECT_EQ(a.tag(), "Untagged");
  EXPECT_TRUE(b.compareTag("Box"));
  f.m.frames(30);  // the ray now passes through A to the ground: nothing changes twice
  EXPECT_TRUE(f.soilOn(a));
  EXPECT_FALSE(f.plough->completed());

  f.over({4, 0, 0});
  f.m.frames(1);
  EXPECT_TRUE(f.soilOn(b));
  EXPECT_FALSE(f.plough->completed()) << "the count is taken before the frame's ploughing";
  f.m.frames(1);
  ASSERT_TRUE(f.plough->completed());
  const double due = f.m.world.time().timeSinceLevelLoadAsDouble() + Plough::kReportDelay;
  f.m.runTo(due - 0.05);
  EXPECT_EQ(f.completions(), 0);
  f.m.frames(6);  // a success stops the clock: count frames from here on
  EXPECT_EQ(f.completions(), 1);
  f.m.frames(240);
  EXPECT_EQ(f.completions(), 1);
  EXPECT_TRUE(f.m.log.eventsOf("fault").empty());
}

// Which objects hold the mission open and what the ray may plough, by scene.
TEST(Plough, OnlyRealPatchesCountAndOnlyTheNearestHitIsPloughed) {
  struct Case {
    const char* name;
    std::function<void(Field&)> build;  // puts a patch "P" at the origin (or not)
    bool ploughed;                      // "P" after the implement stood over the origin
    bool completes;                     // within 3 s
  };
  const Case cases[] = {
      {"no patch at all: completed at once", [](Field&) {}, false, true},
      {"a patch on the ignore-ray-casts layer",
       [](Field& f) {
         f.patch("P", {0, 0.05f, 0}, kIgnoreRaycastLayer);
       },
       true, true},
      {"a patch deactivated by other means counts as done",
       [](Field& f) {
         f.patch("Elsewhere", {20, 0.05f, 20}).setActive(false);
         f.patch("P", {0, 0.05f, 0});
       },
       true, true},
      {"a vehicle's \"Box\" guards, even one the ray meets, neither count nor change",
       [](Field& f) {
         GameObject& car = test::makeBox(f.m.world, "Tractor", {8, 1, 8}, {2, 1, 4}, 3000, true);
         GameObject& guard = f.m.world.createObject("SideGuard", &car.transform());
         guard.setTag("Box");
         guard.transform().setLocalPosition({0, 1, 0});
         guard.addComponent<BoxCollider>().setSize({0.1f, 1, 1.4f});
         guard.addComponent<MeshRenderer>();
         f.patch("P", {0, 0.05f, 0});
       },
       true, true},
      {"a nearer collider shields the patch below it",
       [](Field& f) {
         GameObject& frame = f.m.world.createObject("Implement Frame");
         frame.transform().setPosition({0, 0.6f, 0});
         frame.addComponent<BoxCollider>().setSize({3, 0.2f, 1});
         f.patch("P", {0, 0.05f, 0});
       },
       false, false},
      {"a \"Box\" gate without a mesh renderer is no patch",
       [](Field& f) {
         GameObject& gate = test::makeTrigger(f.m.world, "Gate", {0, 0.05f, 0}, {4, 0.1f, 4});
         gate.setTag("Box");
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    c.build(f);
    f.over({0, 0, 0});
    f.m.frames(2);
    if (GameObject* p = f.m.world.findByPath("P")) {
      EXPECT_EQ(f.soilOn(*p), c.ploughed);
    }
    f.m.frames(180);
    EXPECT_EQ(f.completions(), c.completes ? 1 : 0);
    EXPECT_TRUE(f.m.log.eventsOf("fault").empty());
  }
}

TEST(Plough, TheRayFollowsTheImplementsTilt) {
  Field f;
  GameObject& left = f.patch("Left", {-4, 0.05f, 0});
  GameObject& under = f.patch("Under", {0, 0.05f, 0});
  GameObject& right = f.patch("Right", {4, 0.05f, 0});
  // Rolled 45 degrees, 3 m up: the ray leaves the patch straight below for a neighbour.
  f.implement->transform().setPositionAndRotation({0, 3, 0}, eulerDegrees({0, 0, 45}));
  f.m.frames(1);
  const bool leansRight = f.implement->transform().up().x < 0;
  EXPECT_FALSE(f.soilOn(under));
  EXPECT_EQ(f.soilOn(right), leansRight);
  EXPECT_EQ(f.soilOn(left), !leansRight);
}

}  // namespace
}  // namespace farm
