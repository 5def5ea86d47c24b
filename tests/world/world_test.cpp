// The first level's valley as mission scenes will use it: the places its README documents
// are flat ground, the route between them is clear, every collider counts as the world for
// the crash rule, and solid props are solid where a vehicle meets them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/assets/assets.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/ui.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Checks the valley by casting rays and querying components, then checks each prop alone in a
// world of its own. The FarmValley tests share one World, loaded once for the suite, and must
// leave it unchanged. Documented places are parsed from the README at run time, so an edit to its
// table changes what the place and route tests demand of the scene. All files are found below this
// root, which the build has to define as a string.
const std::string kRoot = FARM_SOURCE_DIR;

struct Place {
  std::string label;
  std::string object;  // path below the valley's root
  Vec3 position{0.0f};
  // In degrees, 0 along +z and 90 along +x.
  float heading = 0;
};

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The "Where things are" table of the world README, in its order: rows of the form
// "| label | x, y, z | heading | Marks/... |".
std::vector<Place> documentedPlaces() {
  std::ifstream in(kRoot + "/assets/templates/world/README.md");
  std::vector<Place> places;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.size() != 5 || !cells[0].empty() || cells[4].rfind("Marks/", 0) != 0) continue;
    Vec3 at{0.0f};
    char comma1 = 0, comma2 = 0;
    std::istringstream xyz(cells[2]);
    if (!(xyz >> at.x >> comma1 >> at.y >> comma2 >> at.z) || comma1 != ',' || comma2 != ',') continue;
    places.push_back({cells[1], cells[4], at, std::stof(cells[3])});
  }
  return places;
}

// Called on each World before a scene is loaded into it.
void installResources(World& w) {
  ui::registerUiResources(w.resources());
  registerRenderResources(w.resources());
  registerAssetResources(w.resources());
}

float degreesFromUp(Vec3 normal) { return glm::degrees(std::acos(std::clamp(glm::normalize(normal).y, -1.0f, 1.0f))); }

std::string describe(Vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

class FarmValley : public testing::Test {
 protected:
  // If a step fails here, world_ stays null or holds no valley, and SetUp then fails each test
  // instead of letting it run on missing objects.
  static void SetUpTestSuite() {
    test::registerAllTypes();
    std::string error;
    auto build = BuildOrder::load(kRoot + "/assets/scenes/build.json", error);
    ASSERT_TRUE(build) << error;
    files_ = new SceneFiles(std::move(*build));
    world_ = new World();
    installResources(*world_);
    world_->setSceneSource(files_);
    ASSERT_TRUE(world_->loadSceneNow(files_->indexOf("world_preview")));
    test::runFrames(*world_, 1);
  }
  static void TearDownTestSuite() {
    // The World was given files_ as its scene source, so it is deleted first.
    delete world_;
    delete files_;
    world_ = nullptr;
    files_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(valley(), nullptr) << "the preview scene holds no \"Farm Valley\""; }

  static GameObject* valley() { return world_ ? world_->findByPath("Farm Valley") : nullptr; }
  static Physics& physics() { return Physics::of(*world_); }
  static const GameObject* ground() { return world_->findByPath("Farm Valley/Ground"); }

  // Straight down onto the ground at (x, z): what was hit, or a failure naming it.
  static testing::AssertionResult flatGroundAt(Vec3 p, float height) {
    RaycastHit hit;
    // The ray starts 20 m above the expected height and ends 20 m below it. Only the first hit
    // counts, so a prop or any other collider above the ground fails the check even where the
    // ground itself is right.
    if (!physics().raycast({p.x, height + 20, p.z}, {0, -1, 0}, hit, 40))
      return testing::AssertionFailure() << "nothing below " << describe(p);
    if (&hit.collider->gameObject() != ground())
      return testing::AssertionFailure() << "below " << describe(p) << " is " << hit.collider->gameObject().path();
    if (std::fabs(hit.point.y - height) > 0.03f)
      return testing::AssertionFailure() << "ground at " << describe(p) << " is at y " << hit.point.y;
    if (degreesFromUp(hit.normal) > 3)
      return testing::AssertionFailure() << "ground at " << describe(p) << " leans " << degreesFromUp(hit.normal) << " degrees";
    return testing::AssertionSuccess();
  }

  static World* world_;
  static SceneFiles* files_;
};

World* FarmValley::world_ = nullptr;
SceneFiles* FarmValley::files_ = nullptr;

TEST_F(FarmValley, DocumentedPlacesAreMarkedAndLieOnFlatGround) {
  const std::vector<Place> places = documentedPlaces();
  ASSERT_GE(places.size(), 9u) << "start, trailer, six or more waypoints and the parking spot";
  // The route test drives through the rows in this order, so the start must come first and the
  // parking spot last.
  EXPECT_EQ(places.front().object, "Marks/Player Start");
  EXPECT_EQ(places[1].object, "Marks/Trailer");
  EXPECT_EQ(places.back().object, "Marks/Parking");
  for (const Place& p : places) {
    SCOPED_TRACE(p.label);
    const GameObject* mark = world_->findByPath("Farm Valley/" + p.object);
    ASSERT_NE(mark, nullptr) << p.object;
    const Vec3 at = mark->transform().position();
    EXPECT_LT(glm::length(at - p.position), 0.01f) << "marked at " << describe(at);
    const Vec3 f = mark->transform().forward();
    // atan2 gives -180 to 180 while the table may say 270. For -90 against 270 the difference is
    // -360, which remainder brings to 0.
    EXPECT_NEAR(std::remainder(glm::degrees(std::atan2(f.x, f.z)) - p.heading, 360.0f), 0, 0.5f);
    // The whole footprint of a tractor with its trailer, not just the point.
    const Vec3 right = mark->transform().right();
    // Fifteen points over 16 m by 4 m, turned with the mark's heading, all at the height of its
    // centre.
    for (float along : {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f})
      for (float across : {-2.0f, 0.0f, 2.0f}) EXPECT_TRUE(flatGroundAt(p.position + f * along + right * across, p.position.y));
  }
}

TEST_F(FarmValley, RouteFromStartToParkingIsFlatAndClear) {
  const std::vector<Place> route = documentedPlaces();
  ASSERT_GE(route.size(), 2u);
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    const Vec3 a = route[i].position, b = route[i + 1].position;
    SCOPED_TRACE(route[i].label + " -> " + route[i + 1].label);
    const float length = glm::length(b - a);
    const Vec3 dir = (b - a) / length;
    const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), dir));
    // Wheels, bonnet and cab of a tractor, across its width.
    for (float height : {0.3f, 1.0f, 2.8f})
      for (float across : {-1.5f, 0.0f, 1.5f}) {
        const Vec3 from = a + side * across + Vec3(0, height, 0);
        for (const RaycastHit& hit : physics().raycastAll(from, dir, length))
          ADD_FAILURE() << "at " << std::lround(height * 100) << " cm high, " << across
                        << " m aside: " << hit.collider->gameObject().path() << " at " << describe(hit.point);
      }
    for (float s = 0; s <= length; s += 2) EXPECT_TRUE(flatGroundAt(a + dir * s, a.y));
  }
}

TEST_F(FarmValley, EveryColliderIsStaticUntaggedWorld) {
  const std::vector<Collider*> colliders = valley()->getComponentsInChildren<Collider>(true);
  ASSERT_GT(colliders.size(), 100u);
  EXPECT_TRUE(valley()->getComponentsInChildren<Rigidbody>(true).empty());
  for (const Collider* c : colliders) {
    const GameObject& o = c->gameObject();
    // A fence's barrier above its rails is the one tagged part (see the props test).
    EXPECT_EQ(o.tag(), o.name() == "Barrier" ? "Barrier" : "Untagged") << o.path();
    EXPECT_EQ(o.layer(), 0) << o.path();
    EXPECT_FALSE(c->isTrigger()) << o.path();
    EXPECT_TRUE(c->inWorld()) << o.path() << " takes no part in physics";
  }
}

TEST_F(FarmValley, SteepBankBesideTheRoadIsSolidAndSteep) {
  // From the valley road's centre line, looking north across the verge.
  for (float x : {-27.0f, -15.0f, -3.0f}) {
    SCOPED_TRACE("x " + std::to_string(x));
    RaycastHit hit;
    // Runs from z -8 to z 4 at half a metre up, as a vehicle leaving the road would. The second
    // ray falls on the slope at z 1.5, and both must find a face leaning 35 degrees.
    ASSERT_TRUE(physics().raycast({x, 0.5f, -8}, {0, 0, 1}, hit, 12));
    EXPECT_TRUE(hit.collider->gameObject().path().find("Bank") != std::string::npos) << hit.collider->gameObject().path();
    EXPECT_NEAR(degreesFromUp(hit.normal), 35, 2);
    ASSERT_TRUE(physics().raycast({x, 10, 1.5f}, {0, -1, 0}, hit, 20));
    EXPECT_NEAR(degreesFromUp(hit.normal), 35, 2);
  }
}

// ---------------------------------------------------------------- props one by one

struct PropCase {
  const char* name;
  bool solid;  // a vehicle bumps into it from every side
};

const PropCase kProps[] = {
    {"farm_house", true},
    {"barn", true},
    {"silo", true},
    {"shed", true},
    {"fence", true},
    {"fence_post", true},
    {"fence_gate", true},
    {"tree_oak", true},
    {"tree_pine", true},
    {"tree_birch", true},
    {"rock", true},
    {"water_trough", true},
    {"lamp_post", true},
    {"signpost", true},
    {"grass_slope", true},
    {"grass_block", true},
    {"hay_bale_round", false},
    {"hay_bale_square", false},
    {"bush", false},
    {"grass_tuft", false},
    {"road_straight", false},
    {"road_bend", false},
    {"road_marking", false},
    {"parking_bay", false},
    {"field_soil", false},
    {"field_grass", false},
    {"field_maize", false},
    {"maize_plant", false},
};

TEST(FarmProps, SolidPropsStopAVehicleFromEverySideAndDecorationHasNoColliders) {
  test::registerAllTypes();
  for (const PropCase& prop : kProps) {
    SCOPED_TRACE(prop.name);
    World w;
    installResources(w);
    SceneLoadOptions options;
    options.templatesDir = kRoot + "/assets/templates";
    const std::string text = std::string(R"({"objects": [{"template": "props/)") + prop.name + R"("}]})";
    SceneLoadResult r = loadSceneText(w, text, prop.name, options);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    ASSERT_EQ(r.roots.size(), 1u);
    const GameObject& root = *r.roots.front();
    const std::vector<Collider*> colliders = root.getComponentsInChildren<Collider>(true);
    if (!prop.solid) {
      EXPECT_TRUE(colliders.empty()) << colliders.size() << " colliders, the first on " << colliders.front()->gameObject().path();
      continue;
    }
    // The crash rule sees untagged colliders as the world. A fence's barrier above its rails
    // holds a vehicle but is no scenery a cab guard should crash into: it reaches no lower
    // than the fence's top.
    for (const Collider* c : colliders) {
      if (c->gameObject().name() == "Barrier") {
        EXPECT_EQ(c->gameObject().tag(), "Barrier") << c->gameObject().path();
        const auto* box = dynamic_cast<const BoxCollider*>(c);
        ASSERT_NE(box, nullptr) << c->gameObject().path();
        EXPECT_GE(box->center().y - box->size().y / 2, 1.19f) << c->gameObject().path();
        continue;
      }
      EXPECT_EQ(c->gameObject().tag(), "Untagged") << c->gameObject().path();
    }
    // A vehicle 2 m wide at bumper height, driving at the prop's origin from 30 m out on
    // each side, meets at least one collider somewhere across its width.
    for (Vec3 dir : {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}) {
      const Vec3 side = glm::cross(Vec3(0, 1, 0), dir);
      bool stopped = false;
      for (float across = -1; across <= 1 && !stopped; across += 0.25f) {
        RaycastHit hit;
        stopped = Physics::of(w).raycast(Vec3(0, 0.3f, 0) - dir * 30.0f + side * across, dir, hit, 40);
      }
      EXPECT_TRUE(stopped) << "a vehicle driving along " << describe(dir) << " passes through";
    }
  }
}

}  // namespace
}  // namespace farm
