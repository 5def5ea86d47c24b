// The crash's words on the failure dialog: every solid thing in every level that a cab
// guard can touch has a name a player would use, and the line reads as one.
#include <gtest/gtest.h>

#include <set>

#include "engine/physics/physics.h"
#include "frontend/level_selection.h"
#include "playthrough/play_world.h"
#include "vehicle/crash_words.h"

namespace farm {
namespace {

// The crash rule counts a guard touching an untagged solid collider: each of those, in
// every built level, inactive ones included (gates open, stages swap), says what it is.
TEST(CrashWords, EverySolidThingAGuardCanTouchInEveryLevelHasAName) {
  test::PlayWorld p(0);
  int levels = 0;
  for (int index = game::kFirstLevelScene; index < game::kFirstLevelScene + 10; ++index) {
    if (!game::sceneBuilt(p.world, index)) continue;
    const std::string scene = p.world.sceneSource()->sceneName(index);
    ASSERT_TRUE(p.world.loadSceneNow(index)) << scene;
    ++levels;
    std::set<std::string> unnamed;
    int solid = 0;
    for (GameObject* root : p.world.rootObjects())
      for (Collider* c : root->getComponentsInChildren<Collider>(true)) {
        const GameObject& o = c->gameObject();
        if (c->isTrigger() || !o.compareTag("Untagged")) continue;
        ++solid;
        if (game::thingName(o).empty()) unnamed.insert(o.path());
      }
    EXPECT_GT(solid, 20) << scene;
    EXPECT_TRUE(unnamed.empty()) << scene << ": " << unnamed.size() << " unnamed, first " << *unnamed.begin();
  }
  EXPECT_EQ(levels, 10);
}

TEST(CrashWords, TheLineSaysWhatHitWhat) {
  World w;
  auto make = [&](const std::string& path) -> GameObject& {
    GameObject* parent = nullptr;
    size_t from = 0;
    for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
      const std::string name = path.substr(from, slash - from);
      GameObject* found = nullptr;
      for (GameObject* r : w.rootObjects())
        if (!parent && r->name() == name) found = r;
      if (parent)
        for (Transform* t : parent->transform().children())
          if (t->gameObject().name() == name) found = &t->gameObject();
      parent = found ? found : &w.createObject(name, parent ? &parent->transform() : nullptr);
    }
    return w.createObject(path.substr(from), parent ? &parent->transform() : nullptr);
  };
  GameObject& tractor = make("Vehicles/Tractor Red");
  GameObject& side = make("Vehicles/Tractor Red/Cab/SideGuardL");
  GameObject& roof = make("Vehicles/Tractor Red/Cab/RoofGuard");
  GameObject& harvester = make("Harvester");
  struct Case {
    GameObject* guard;
    GameObject* vehicle;
    std::string touched, line;
  };
  const Case cases[] = {
      {&side, &tractor, "Scenery/Road Oak 1", "Your cab hit a tree"},
      {&roof, &tractor, "Yard/Hedges/Hedge Oak/Bough", "Your cab roof hit a tree"},
      {&side, &tractor, "Yard/Machine Shed/Post Left", "Your cab hit the shed"},
      {&side, &tractor, "Yard/Fence Gate/Post Right", "Your cab hit a gate"},
      {&side, &tractor, "Roadside/Fence (3)", "Your cab hit a fence"},
      {&side, &tractor, "Traffic/Traffic Truck/Body", "Your cab hit a truck"},
      {&roof, &tractor, "Farm Valley/Ground", "Your tractor turned over"},
      {&side, &harvester, "Farm Valley/Upland North", "Your harvester turned over"},
      {&side, &tractor, "Forklift Yard/body_trolley/surface", "Your cab hit the trolley"},
      {&side, &tractor, "Odd/Thing", "Your cab hit something"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.touched);
    EXPECT_EQ(game::crashLine(*c.guard, *c.vehicle, make(c.touched)), c.line);
  }
}

}  // namespace
}  // namespace farm
