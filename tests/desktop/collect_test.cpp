// What the scene collector hands the renderer: distance levels of LodGroups, matrices kept
// between frames and refreshed on moves, and the canvases the 2D pass and hits walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/gl/gl_collect.h"
#include "engine/render/render.h"
#include "engine/ui/layout.h"
#include "support/fixtures.h"

namespace farm::test {
namespace {

class Collect : public testing::Test {
 protected:
  void SetUp() override {
    registerAllTypes();
    world.screen() = {1280, 720};
    camera = &world.createObject("Camera");
    camera->addComponent<Camera>();
  }

  MeshRenderer& box(const std::string& name, Transform* parent, Vec3 at = Vec3(0.0f)) {
    GameObject& o = world.createObject(name, parent);
    o.transform().setLocalPosition(at);
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = makePrimitive(PrimitiveShape::Box, Shading::Default);
    return r;
  }

  // A patch 100 m out along x: two plants near, one box under "Stand-in" far.
  LodGroup& patch() {
    GameObject& p = world.createObject("Patch");
    p.transform().setLocalPosition({100, 0, 0});
    auto& g = p.addComponent<LodGroup>();
    g.distance = 40;
    box("Plant A", &p.transform(), {-1, 0, 0});
    GameObject& plant = world.createObject("Plant B", &p.transform());
    box("Leaf", &plant.transform(), {1, 0, 0});
    GameObject& far = world.createObject("Stand-in", &p.transform());
    g.far = Ref<GameObject>(&far);
    box("Block", &far.transform());
    return g;
  }

  // Names of the drawn renderers' objects, and the frame for matrices.
  std::set<std::string> drawn(gl::SceneFrame* keep = nullptr) {
    gl::SceneFrame f;
    gl::collectScene(world, f);
    std::set<std::string> names;
    for (const gl::MeshDraw& d : f.draws) names.insert(reinterpret_cast<const MeshRenderer*>(d.id)->gameObject().name());
    if (keep) *keep = f;
    return names;
  }

  World world;
  GameObject* camera = nullptr;
};

TEST_F(Collect, LodGroupDrawsItsPlantsNearAndItsStandInFar) {
  patch();
  box("Road", nullptr, {30, 0, 0});
  const std::set<std::string> near{"Plant A", "Leaf", "Road"}, far{"Block", "Road"};
  struct Case {
    Vec3 camera;
    std::set<std::string> expected;
  } cases[] = {
      {{0, 0, 0}, far},      // 100 m away
      {{70, 0, 0}, near},    // 30 m
      {{100, 0, 39}, near},  // just inside the distance, off to the side
      {{100, 0, 41}, far},   // just outside it
      {{200, 0, 0}, far},
  };
  for (const Case& c : cases) {
    camera->transform().setLocalPosition(c.camera);
    EXPECT_EQ(drawn(), c.expected) << "camera at " << c.camera.x << ", " << c.camera.z;
  }
}

TEST_F(Collect, NearestCameraDecidesAndSwitchedOffGroupsDrawEverything) {
  LodGroup& g = patch();
  GameObject& second = world.createObject("Second Camera");
  second.addComponent<Camera>();
  second.transform().setLocalPosition({95, 0, 0});
  EXPECT_EQ(drawn(), (std::set<std::string>{"Plant A", "Leaf"})) << "one camera near the patch keeps its detail";

  second.setActive(false);
  EXPECT_EQ(drawn(), (std::set<std::string>{"Block"}));

  g.setEnabled(false);  // no group: every renderer draws, the stand-in too
  EXPECT_EQ(drawn(), (std::set<std::string>{"Plant A", "Leaf", "Block"}));
  g.setEnabled(true);
  EXPECT_EQ(drawn(), (std::set<std::string>{"Block"}));
}

TEST_F(Collect, KeptMatricesFollowMovesOfTheObjectAndItsAncestors) {
  LodGroup& g = patch();
  GameObject& root = world.createObject("Root");
  MeshRenderer& r = box("Box", &root.transform(), {1, 0, 0});
  auto positionOf = [&] {
    gl::SceneFrame f;
    gl::collectScene(world, f);
    for (const gl::MeshDraw& d : f.draws)
      if (d.id == reinterpret_cast<uintptr_t>(&r)) return Vec3(d.model[3]);
    return Vec3(-999.0f);
  };
  EXPECT_EQ(positionOf(), Vec3(1, 0, 0));
  EXPECT_EQ(positionOf(), Vec3(1, 0, 0)) << "an unmoved frame reuses the matrix";
  root.transform().setLocalPosition({0, 0, 5});
  EXPECT_EQ(positionOf(), Vec3(1, 0, 5)) << "a moved ancestor refreshes it";
  r.transform().setLocalPosition({2, 0, 0});
  EXPECT_EQ(positionOf(), Vec3(2, 0, 5));
  GameObject& other = world.createObject("Other");
  other.transform().setLocalPosition({0, 10, 0});
  r.transform().setParent(&other.transform(), false);
  EXPECT_EQ(positionOf(), Vec3(2, 10, 0)) << "a new parent refreshes it";

  // Moving a renderer into a patch puts it under the patch's distance rule, and out again
  // takes it back out.
  r.transform().setParent(&g.transform(), false);
  EXPECT_EQ(drawn().count("Box"), 0u) << "the patch is far, so its near renderers are hidden";
  r.transform().setParent(&other.transform(), false);
  EXPECT_EQ(drawn().count("Box"), 1u);
}

// With the sun switched off (the light button's night) the sky and the fog take the scene's
// night tint; a lamp is no sun, and a scene without a tint keeps its day sky.
TEST_F(Collect, SkyAndFogTakeTheNightTintWhileNoSunIsOn) {
  auto& env = world.createObject("Environment").addComponent<Environment>();
  env.nightTint = {0.1f, 0.2f, 0.5f, 1};
  GameObject& sun = world.createObject("Sun");
  sun.addComponent<Light>().kind = Light::Kind::Directional;
  world.createObject("Lamp").addComponent<Light>().kind = Light::Kind::Point;
  const auto sky = [&] {
    gl::SceneFrame f;
    gl::collectScene(world, f);
    return f.environment;
  };
  EXPECT_FLOAT_EQ(sky().skyTop.b, env.skyTop.b);
  EXPECT_FLOAT_EQ(sky().fogColor.r, env.fogColor.r);
  sun.setActive(false);
  EXPECT_FLOAT_EQ(sky().skyTop.b, env.skyTop.b * 0.5f);
  EXPECT_FLOAT_EQ(sky().skyHorizon.g, env.skyHorizon.g * 0.2f);
  EXPECT_FLOAT_EQ(sky().fogColor.r, env.fogColor.r * 0.1f);
  env.nightTint = {1, 1, 1, 1};
  EXPECT_FLOAT_EQ(sky().skyTop.b, env.skyTop.b);
}

TEST(CanvasOrder, TopLevelCanvasesBySortingOrderThenCreation) {
  registerAllTypes();
  World world;
  auto canvas = [&](const std::string& name, int order, Transform* parent = nullptr) -> ui::Canvas& {
    GameObject& o = world.createObject(name, parent);
    auto& c = o.addComponent<ui::Canvas>();
    c.sortingOrder = order;
    return c;
  };
  ui::Canvas& hud = canvas("Hud", 0);
  canvas("Dialogs", 5);
  canvas("Nested", -10, &hud.transform());  // draws with the HUD
  canvas("Backdrop", -1);
  canvas("Hud Two", 0);
  ui::Canvas& hidden = canvas("Hidden", 1);
  hidden.gameObject().setActive(false);
  auto names = [&] {
    std::vector<std::string> out;
    for (ui::Canvas* c : ui::Canvas::topLevel(world)) out.push_back(c->gameObject().name());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Backdrop", "Hud", "Hud Two", "Dialogs"}));
  hud.setEnabled(false);  // a switched-off canvas lets its nested one stand alone
  EXPECT_EQ(names(), (std::vector<std::string>{"Nested", "Backdrop", "Hud Two", "Dialogs"}));
  hidden.gameObject().setActive(true);
  world.destroy(*world.findByPath("Dialogs"));
  world.runFrame(kFrame);
  EXPECT_EQ(names(), (std::vector<std::string>{"Nested", "Backdrop", "Hud Two", "Hidden"}));
}

}  // namespace
}  // namespace farm::test
