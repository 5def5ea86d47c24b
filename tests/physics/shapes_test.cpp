// Every collider kind, static and on bodies; parts that move on their body.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"

#include "engine/physics/physics.h"
#include "physics/builders.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using test::EventRecorder;

// Builds a small World for each test, puts colliders in it through components, and checks what the
// physics answers by ray, by logged message, by trigger event or by owning body. Types are
// registered before the first object is made. Expected numbers are worked out by hand from sizes,
// scales and positions, so changing a layout value means changing the expectation that goes with
// it. Where a test moves, reparents or misconfigures something, it runs a few frames before it
// looks at the result.
TEST(PhysicsShapes, EachKindIsHitWhereItsSurfaceIs) {
  test::registerAllTypes();
  World w;
  Physics& ph = Physics::of(w);
  struct Case {
    const char* name;
    std::function<void(GameObject&)> add;
    float top;  // expected hit height for a ray straight down through the object's origin
  };
  // The objects stand at y 0, so a centred shape's top is half its full height: 3 / 2 = 1.5 for
  // the box. The capsule's height counts its round ends, so 3 gives 1.5 as well.
  const std::vector<Case> cases = {
      {"box",
       [](GameObject& o) {
         o.addComponent<BoxCollider>().setSize({2, 3, 2});
       },
       1.5f},
      {"sphere", [](GameObject& o) { o.addComponent<SphereCollider>().setRadius(0.8f); }, 0.8f},
      {"capsule", [](GameObject& o) { o.addComponent<CapsuleCollider>().setHeight(3); }, 1.5f},
      {"capsule along x",
       [](GameObject& o) {
         auto& c = o.addComponent<CapsuleCollider>();
         // Lying along x, the capsule reaches only its radius above the origin, so the expected
         // top is 0.4 whatever its height.
         c.setDirection(0);
         c.setRadius(0.4f);
       },
       0.4f},
      {"cylinder", [](GameObject& o) { o.addComponent<CylinderCollider>().setHeight(2.5f); }, 1.25f},
      {"box with centre",
       [](GameObject& o) {
         auto& b = o.addComponent<BoxCollider>();
         // The size is left at its default of 1, so the top is the centre plus half of that: 1 +
         // 0.5 = 1.5.
         b.setCenter({0, 1, 0});
       },
       1.5f},
      {"scaled box",
       [](GameObject& o) {
         // The scale stretches the default unit box to 4 high, which puts its top at 2.
         o.transform().setLocalScale({1, 4, 1});
         o.addComponent<BoxCollider>();
       },
       2.0f},
      {"convex mesh",
       [](GameObject& o) {
         auto& m = o.addComponent<MeshCollider>();
         m.setConvex(true);
         m.setMesh({{-1, 0, -1},
                    {1, 0, -1},
                    {1, 0, 1},
                    {-1, 0, 1},
                    {-0.5f, 1.2f, -0.5f},
                    {0.5f, 1.2f, -0.5f},
                    {0.5f, 1.2f, 0.5f},
                    {-0.5f, 1.2f, 0.5f}},
                   {});
       },
       1.2f},
      {"triangle mesh",
       [](GameObject& o) {
         // The same triangle is listed in both windings. The first order's normal points down and
         // the second's points up, so one side faces the ray and can give the upward normal
         // checked below.
         o.addComponent<MeshCollider>().setMesh({{-2, 0.7f, -2}, {2, 0.7f, -2}, {0, 0.7f, 2}}, {0, 1, 2, 2, 1, 0});
       },
       0.7f},
      {"terrain",
       [](GameObject& o) {
         // The grid is 3 by 3 samples, 2 apart, starting at the object's origin. Moving it back by
         // 2 on both axes puts the raised middle sample, 0.9, right under the ray.
         o.transform().setPosition(o.transform().position() - Vec3(2, 0, 2));
         o.addComponent<TerrainCollider>().setHeights(3, 3, 2.0f, {0, 0, 0, 0, 0.9f, 0, 0, 0, 0});
       },
       0.9f},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& o = w.createObject(c.name);
    o.transform().setPosition({x, 0, 0});
    // The position must be set before this call, because the terrain case shifts the object from
    // where it already stands.
    c.add(o);
    RaycastHit hit;
    // No frame runs between adding the collider and casting, so a new shape must be visible to
    // rays at once.
    ASSERT_TRUE(ph.raycast({x, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &o);
    EXPECT_NEAR(hit.point.y, c.top, 0.02f);
    // The bound leaves room for the terrain, whose faces fall 0.9 over 2 from the peak and so have
    // a normal y of about 0.84 to 0.91.
    EXPECT_GT(hit.normal.y, 0.7f);
    // The widest shape is 4 across, so a spacing of 10 keeps each ray clear of its neighbours.
    x += 10;
  }
}

// Boxes are answered by an exact slab test of our own, not Bullet's cast: where a ray
// enters, by which face, which part of a body, and what it skips.
TEST(PhysicsShapes, RaysMeetBoxesAtTheirExactFaceAndPart) {
  test::registerAllTypes();
  World w;
  Physics& ph = Physics::of(w);
  const float tilt = glm::radians(20.0f);
  GameObject& ramp = w.createObject("Ramp");
  ramp.transform().setPosition({0, 0, 0});
  ramp.transform().setRotation(glm::angleAxis(tilt, Vec3(0, 0, 1)));
  ramp.addComponent<BoxCollider>().setSize({4, 1, 4});
  GameObject& post = w.createObject("Post");
  post.transform().setPosition({10, 0, 0});
  post.transform().setLocalScale({1, 2, 1});
  auto& pb = post.addComponent<BoxCollider>();
  pb.setSize({0.5f, 1, 0.5f});
  pb.setCenter({0, 0.5f, 0});  // scaled with the object: spans y 0 .. 2
  GameObject& wall = w.createObject("Wall");
  wall.transform().setPosition({20, 0, 0});
  wall.addComponent<BoxCollider>().setSize({1, 4, 1});
  GameObject& cart = w.createObject("Cart");
  cart.transform().setPosition({30, 1, 0});
  // Without this the cart would start to fall in the frame run below, and the exact heights in the
  // table would be off.
  cart.addComponent<Rigidbody>().setUseGravity(false);
  GameObject* parts[2] = {};
  // In world space the bed spans x 28.1 to 29.9 and y 0.5 to 1.5, the cab x 30.1 to 31.9 and y 0.5
  // to 2.5. Neither part has a Rigidbody of its own, so both belong to the cart's.
  for (int i = 0; i < 2; ++i) {
    GameObject& part = w.createObject(i == 0 ? "Bed" : "Cab", &cart.transform());
    part.transform().setLocalPosition({i == 0 ? -1.0f : 1.0f, i == 0 ? 0.0f : 0.5f, 0});
    part.addComponent<BoxCollider>().setSize({1.8f, i == 0 ? 1.0f : 2.0f, 1});
    parts[i] = &part;
  }
  test::runFrames(w, 1);

  struct Case {
    const char* name;
    Vec3 origin, direction;
    GameObject* expect;  // nullptr: no hit
    Vec3 point, normal;
  };
  const Vec3 up(0, 1, 0);
  // A vertical ray crosses the ramp's half thickness at a slant, so it hits at 0.5 / cos 20°,
  // about 0.53, instead of 0.5. A box that contains the ray's start is skipped: from the post's
  // middle the first hit is the wall's near face, 20 - 0.5 = 19.5.
  const std::vector<Case> cases = {
      {"tilted top face", {0, 10, 0}, -up, &ramp, {0, 0.5f / std::cos(tilt), 0}, {-std::sin(tilt), std::cos(tilt), 0}},
      {"tilted underside", {0, -10, 0}, up, &ramp, {0, -0.5f / std::cos(tilt), 0}, {std::sin(tilt), -std::cos(tilt), 0}},
      {"scaled, offset side face", {5, 1, 0}, {1, 0, 0}, &post, {9.75f, 1, 0}, {-1, 0, 0}},
      {"over the scaled post", {10, 2.5f, -5}, {0, 0, 1}, nullptr, {}, {}},
      {"from inside the post, out to the wall", {10, 1, 0}, {1, 0, 0}, &wall, {19.5f, 1, 0}, {-1, 0, 0}},
      {"body's low part", {29, 10, 0}, -up, parts[0], {29, 1.5f, 0}, up},
      {"body's high part", {31, 10, 0}, -up, parts[1], {31, 2.5f, 0}, up},
      {"nearest part along the body", {40, 1, 0}, {-1, 0, 0}, parts[1], {31.9f, 1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    const bool got = ph.raycast(c.origin, c.direction, hit, 50);
    ASSERT_EQ(got, c.expect != nullptr) << (got ? hit.collider->gameObject().name() : "");
    // A miss has no collider, point or normal to compare.
    if (!got) continue;
    EXPECT_EQ(&hit.collider->gameObject(), c.expect);
    EXPECT_NEAR(glm::length(hit.point - c.point), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - glm::normalize(c.normal)), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, glm::length(c.point - c.origin), 1e-4f);
  }
  // Every box along a ray, nearest first, each once.
  const std::vector<RaycastHit> all = ph.raycastAll({-10, 1.2f, 0}, {1, 0, 0}, 60);
  // The ramp is left out because its highest corner is at 2 sin 20° + 0.5 cos 20°, about 1.15,
  // just under the ray's 1.2. Bed and cab are listed separately although they share a body.
  std::vector<std::string> names;
  for (const RaycastHit& h : all) names.push_back(h.collider->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Post", "Wall", "Bed", "Cab"}));
}

TEST(PhysicsShapes, ConcaveShapesOnABodyAreRefusedWithTheirPlace) {
  test::registerAllTypes();
  World w;
  GameObject& o = w.createObject("Crate");
  o.addComponent<Rigidbody>();
  // Capturing starts before the mesh is added, so the message is caught whether it comes from the
  // setter or from a later frame.
  Log::Capture cap;
  o.addComponent<MeshCollider>().setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
  test::runFrames(w, 5);
  EXPECT_TRUE(cap.hasMessage("non-convex mesh collider on Crate"));
  auto& bad = w.createObject("Field").addComponent<MeshCollider>();
  // Two vertices allow only the indices 0 and 1, so the 5 is out of range. This object has no
  // body, so the complaint is about the mesh data alone.
  bad.setMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 5});
  test::runFrames(w, 5);
  EXPECT_TRUE(cap.hasMessage("mesh collider on Field: index out of range"));
}

TEST(PhysicsShapes, PartsMovedOnTheirBodyCarryTriggersAndSurfacesAlong) {
  test::registerAllTypes();
  World w;
  test::makeGround(w);
  // A kinematic lift whose fork (a child trigger) is raised into a crate above it.
  GameObject& lift = test::makeBox(w, "Lift", {0, 0.5f, 0}, Vec3(1.0f), 1, true);
  GameObject& fork = w.createObject("Fork", &lift.transform());
  fork.setTag("lift");
  fork.transform().setLocalPosition({0, 0, 2});
  auto& forkBox = fork.addComponent<BoxCollider>();
  forkBox.setSize({1, 0.2f, 1});
  forkBox.setTrigger(true);
  GameObject& shelf = w.createObject("Shelf");
  shelf.transform().setPosition({0, 2.5f, 2});
  shelf.addComponent<BoxCollider>().setSize({3, 0.2f, 3});
  // The shelf's top is at 2.5 + 0.1 = 2.6, so a unit crate centred at 3.1 starts exactly at rest
  // on it.
  GameObject& crate = test::makeBox(w, "Crate", {0, 3.1f, 2}, Vec3(1.0f), 5);
  std::vector<std::string> log;
  auto& rec = crate.addComponent<EventRecorder>();
  rec.log = &log;
  // The crate's contacts with the shelf go into the same log, so they are filtered out to leave
  // the trigger events.
  auto triggers = [&] {
    std::vector<std::string> out;
    for (auto& l : log)
      if (l.find("contact") == std::string::npos) out.push_back(l);
    return out;
  };
  test::runFrames(w, 30);
  ASSERT_TRUE(triggers().empty());
  // The fork's top is at 0.6 plus its local height, so it reaches the crate's underside at 2.6
  // when the local height is 2, around step 40 of 60. Being a trigger, it passes through the shelf
  // on the way.
  for (int i = 0; i < 60 && triggers().empty(); ++i) {
    fork.transform().setLocalPosition({0, 0.05f * static_cast<float>(i), 2});
    test::runFrames(w, 1);
  }
  EXPECT_EQ(triggers(), std::vector<std::string>{"Crate: enter Fork"});

  // A solid part moved on a dynamic body: rays meet it at its new place.
  GameObject& cart = test::makeBox(w, "Cart", {10, 0.5f, 0}, Vec3(1.0f), 10);
  GameObject& mast = w.createObject("Mast", &cart.transform());
  mast.addComponent<BoxCollider>().setSize({0.2f, 0.2f, 0.2f});
  mast.transform().setLocalPosition({0, 1, 0});
  test::runFrames(w, 10);
  // The mast's top is now at 0.5 + 3 + 0.1 = 3.6. A shape left at the old place would be hit at
  // 1.6, far outside the tolerance.
  mast.transform().setLocalPosition({0, 3, 0});
  test::runFrames(w, 2);
  RaycastHit hit;
  ASSERT_TRUE(Physics::of(w).raycast({10, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), &mast);
  EXPECT_NEAR(hit.point.y, 3.6f, 0.05f);
}

}  // namespace
}  // namespace farm

namespace farm {
namespace {

TEST(PhysicsShapes, ACollidersNewParentDecidesWhichBodyItBelongsTo) {
  test::registerAllTypes();
  World w;
  GameObject& crate = w.createObject("Crate");
  crate.transform().setPosition({0, 5, 0});
  crate.addComponent<BoxCollider>();
  GameObject& truck = test::makeBox(w, "Truck", {0, 2, 0}, {3, 1, 3}, 100, true);
  // The crate has no Rigidbody on itself or above it, so it belongs to no body and stays in the
  // air where it was put.
  test::runFrames(w, 3);
  EXPECT_EQ(crate.getComponent<Collider>()->attachedRigidbody(), nullptr);
  crate.transform().setParent(&truck.transform());
  test::runFrames(w, 3);
  EXPECT_EQ(crate.getComponent<Collider>()->attachedRigidbody(), truck.getComponent<Rigidbody>());
  // Only the truck is moved. The crate is above it, so the downward ray at x 10 meets the crate
  // first if its shape came along, and the truck if it did not.
  truck.transform().setPosition({10, 2, 0});
  test::runFrames(w, 3);
  RaycastHit hit;
  ASSERT_TRUE(Physics::of(w).raycast({10, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), &crate);
  // Detaching must undo the ownership too, or the crate would go on counting as part of the truck.
  crate.transform().setParent(nullptr);
  test::runFrames(w, 3);
  EXPECT_EQ(crate.getComponent<Collider>()->attachedRigidbody(), nullptr);
}

}  // namespace
}  // namespace farm
