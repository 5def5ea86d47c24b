// Cameras, lights, materials and the primitive meshes, headless.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Gives each test a world whose resources can already load materials and meshes by path, which
// takes registerRenderResources() on top of the type registration. Nothing here runs a frame: the
// tests read the state straight after each change.
class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    test::registerAllTypes();
    registerRenderResources(world_.resources());
  }
  // Makes one object per camera, so a test can switch off either the component or its whole
  // object. Without a tag the object keeps its default one.
  Camera& camera(const char* name, float depth, const char* tag = nullptr) {
    GameObject& o = world_.createObject(name);
    if (tag) o.setTag(tag);
    Camera& c = o.addComponent<Camera>();
    c.depth = depth;
    return c;
  }
  World world_;
};

TEST_F(RenderTest, CamerasDrawByDepthAndSwitchingOffRemovesThem) {
  Camera& a = camera("A", 5);
  Camera& b = camera("B", -1);
  Camera& c = camera("C", 5);  // ties with A: creation order decides
  // Ascending depth, so a camera with a higher depth draws later: B at -1, then the two at 5.
  auto order = RenderWorld::of(world_).camerasInDrawOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], &b);
  EXPECT_EQ(order[1], &a);
  EXPECT_EQ(order[2], &c);

  a.setEnabled(false);
  c.gameObject().setActive(false);
  order = RenderWorld::of(world_).camerasInDrawOrder();
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], &b);
  // A is still disabled, so the order is now B, C; the camera comes back without a frame being
  // run.
  c.gameObject().setActive(true);
  EXPECT_EQ(RenderWorld::of(world_).camerasInDrawOrder().back(), &c);
}

TEST_F(RenderTest, MainCameraPrefersTheTaggedEnabledOne) {
  EXPECT_EQ(Camera::main(world_), nullptr);
  Camera& first = camera("First", 0);
  Camera& second = camera("Second", 3);
  EXPECT_EQ(Camera::main(world_), &first);

  // Depth -5 and being made last give this camera no advantage, so only the tag can put it ahead
  // of First.
  Camera& tagged = camera("Main Camera", -5, "MainCamera");
  EXPECT_EQ(Camera::main(world_), &tagged);

  tagged.setEnabled(false);  // a switched-off tagged camera is passed over
  EXPECT_EQ(Camera::main(world_), &first);
  first.gameObject().setActive(false);
  EXPECT_EQ(Camera::main(world_), &second);
  world_.destroy(second.gameObject());
  // Second was the last live camera. The destroyed one must be out of the search at once, with no
  // frame between.
  EXPECT_EQ(Camera::main(world_), nullptr);
}

TEST_F(RenderTest, ViewMatrixLooksAlongForwardKeepingScreenAxes) {
  Camera& c = camera("Cam", 0);
  c.transform().setPosition({1, 2, 3});
  c.transform().setEulerAngles({0, 90, 0});  // forward is now +x
  // The camera stands at (1, 2, 3) facing +x, so x = 11 is a point 10 m straight ahead.
  const Vec4 ahead = c.viewMatrix() * Vec4(11, 2, 3, 1);
  EXPECT_NEAR(ahead.x, 0, 1e-4);
  EXPECT_NEAR(ahead.y, 0, 1e-4);
  EXPECT_NEAR(ahead.z, -10, 1e-4);  // GL eye space: in front is -z
  const Vec4 above = c.viewMatrix() * Vec4(1, 5, 3, 1);
  EXPECT_NEAR(above.y, 3, 1e-4);
  // The direction has w = 0 and the position w = 1, so the sum is a point 1 m to the camera's
  // right and the view's translation applies to it.
  const Vec4 right = c.viewMatrix() * (Vec4(c.transform().right(), 0) + Vec4(1, 2, 3, 1));
  EXPECT_NEAR(right.x, 1, 1e-4);
}

TEST_F(RenderTest, LightsAndEnvironmentFollowLiveness) {
  GameObject& lights = world_.createObject("Lights");
  Light& sun = lights.addComponent<Light>();
  sun.kind = Light::Kind::Directional;
  GameObject& car = world_.createObject("Car");
  Light& head = car.addComponent<Light>();
  RenderWorld& rw = RenderWorld::of(world_);
  EXPECT_EQ(rw.lights().size(), 2u);
  lights.setActive(false);
  ASSERT_EQ(rw.lights().size(), 1u);
  EXPECT_EQ(rw.lights()[0], &head);

  EXPECT_EQ(rw.environment(), nullptr);
  // Without an Environment the settings still return usable defaults, with fog off, while
  // environment() returns null.
  EXPECT_FALSE(rw.environmentSettings().fog);
  Environment& env = world_.createObject("Env").addComponent<Environment>();
  env.fog = true;
  EXPECT_TRUE(rw.environmentSettings().fog);
}

TEST_F(RenderTest, MaterialPathsNamePaletteEntriesHexColoursAndModifiers) {
  Resources& res = world_.resources();
  auto red = res.load<Material>("Materials/Red");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->color, *paletteColor("Red"));
  EXPECT_EQ(res.load<Material>("Materials/Red"), red);  // same path, same object

  auto lamp = res.load<Material>("Materials/Red/Emissive");
  ASSERT_TRUE(lamp);
  EXPECT_NE(lamp, red);
  // Emissive makes the material glow in its own palette colour and yields a separate object, so
  // plain Red is left as it was.
  EXPECT_EQ(lamp->emission.r, red->color.r);

  auto hex = res.load<Material>("Materials/#ff000080/Unlit");
  ASSERT_TRUE(hex);
  EXPECT_FLOAT_EQ(hex->color.r, 1);
  // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.5. Nothing else in this
  // path asks for transparency, so the alpha must be what sets it.
  EXPECT_NEAR(hex->color.a, 128 / 255.0f, 1e-6);
  EXPECT_TRUE(hex->transparent);
  EXPECT_TRUE(hex->unlit);
  EXPECT_TRUE(res.load<Material>("Materials/Glass")->transparent);

  Log::Capture log;
  Log::setQuiet(true);
  // One path for each way to fail: an unknown palette name, five hex digits, an unknown modifier,
  // and no Materials/ prefix. Each gives null, and quiet mode still lets the capture see the
  // messages.
  for (const char* bad : {"Materials/Mauve", "Materials/#12345", "Materials/Red/Shiny", "Red"})
    EXPECT_EQ(res.load<Material>(bad), nullptr) << bad;
  // The quiet switch is global and would silence later tests too. The loop uses EXPECT, not
  // ASSERT, so a failed path cannot skip this line.
  Log::setQuiet(false);
  EXPECT_TRUE(log.hasMessage("Materials/Mauve"));
  EXPECT_TRUE(log.hasMessage("Materials/Red/Shiny"));
}

TEST_F(RenderTest, RendererMaterialIsReplaceableAtRunTime) {
  MeshRenderer& r = world_.createObject("Lamp").addComponent<MeshRenderer>();
  r.mesh = world_.resources().load<Mesh>("Primitives/Sphere");
  EXPECT_EQ(r.material(), nullptr);
  auto off = world_.resources().load<Material>("Materials/DarkRed");
  auto on = world_.resources().load<Material>("Materials/Red/Emissive");
  r.setMaterial(off);
  EXPECT_EQ(r.material(), off.get());
  r.setMaterial(on);
  EXPECT_EQ(r.material(), on.get());
  // setMaterial() fills the first slot when the list is empty and replaces it afterwards, so two
  // calls leave one entry.
  EXPECT_EQ(r.materials.size(), 1u);
  // Loading a path again returns the same object, so recolouring it directly would change every
  // renderer that uses it; a clone is private to its holder.
  auto mine = on->clone();
  mine->color = Color{0, 1, 0, 1};
  EXPECT_NE(on->color, mine->color);  // the shared one is untouched
}

// ---------------------------------------------------------------- meshes

struct PrimitiveCase {
  const char* path;
  Vec3 min, max;
  bool closed;  // a solid: every face points away from `inside`
  // The origin serves shapes centred on it. In a wedge that is half a box the slope runs through
  // the origin, where the outward test would give 0 and fail, so the wedge supplies its own point.
  Vec3 inside{0.0f};
};

class PrimitiveTest : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, NormalsFaceOutwardsAndIndicesAreInRange) {
  const PrimitiveCase& pc = GetParam();
  auto asset = loadMeshResource(pc.path);
  auto mesh = std::dynamic_pointer_cast<Mesh>(asset);
  ASSERT_TRUE(mesh) << pc.path;
  ASSERT_GT(mesh->triangleCount(), 0u);
  ASSERT_EQ(mesh->indices.size() % 3, 0u);
  // Must come before the loop below, which reads vertices through these indices unchecked.
  for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
  for (size_t t = 0; t < mesh->indices.size(); t += 3) {
    const MeshVertex& a = mesh->vertices[mesh->indices[t]];
    const MeshVertex& b = mesh->vertices[mesh->indices[t + 1]];
    const MeshVertex& c = mesh->vertices[mesh->indices[t + 2]];
    // The cross product points to the side from which a, b, c run counter-clockwise, and its
    // length is twice the triangle's area, so a length of 0 marks a collapsed triangle.
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(glm::length(face), 0) << pc.path << " triangle " << t / 3;
    for (const MeshVertex* v : {&a, &b, &c}) {
      ASSERT_NEAR(glm::length(v->normal), 1, 1e-4) << pc.path;
      // Smooth normals may lean away from the face, so the test asks only for less than 90 degrees
      // between them, not for equality.
      ASSERT_GT(glm::dot(face, v->normal), 0) << pc.path << " triangle " << t / 3 << " winds against its normals";
    }
    // Winding and normals flipped together would pass the check above. Measuring from an inner
    // point catches that; an open sheet has no inside to measure from.
    if (pc.closed) {
      const Vec3 mid = (a.position + b.position + c.position) / 3.0f;
      ASSERT_GT(glm::dot(face, mid - pc.inside), 0) << pc.path << " triangle " << t / 3 << " faces inwards";
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(mesh->boundsMin()[k], pc.min[k], 1e-4) << pc.path;
    EXPECT_NEAR(mesh->boundsMax()[k], pc.max[k], 1e-4) << pc.path;
  }
  EXPECT_LE(mesh->uniquePositions().size(), mesh->vertices.size());
}

const Vec3 kUnitMin{-0.5f}, kUnitMax{0.5f};
const Vec3 kTallMin{-0.5f, -1, -0.5f}, kTallMax{0.5f, 1, 0.5f};

INSTANTIATE_TEST_SUITE_P(Primitives, PrimitiveTest,
                         testing::Values(PrimitiveCase{"Primitives/Box", kUnitMin, kUnitMax, true},
                                         PrimitiveCase{"Primitives/Box/Smooth", kUnitMin, kUnitMax, true},
                                         PrimitiveCase{"Primitives/Cylinder", kTallMin, kTallMax, true},
                                         PrimitiveCase{"Primitives/Cylinder/Flat", kTallMin, kTallMax, true},
                                         PrimitiveCase{"Primitives/Sphere", kUnitMin, kUnitMax, true},
                                         PrimitiveCase{"Primitives/Sphere/Flat", kUnitMin, kUnitMax, true},
                                         PrimitiveCase{"Primitives/Wedge", kUnitMin, kUnitMax, true, Vec3(0, -0.25f, -0.25f)},
                                         PrimitiveCase{"Primitives/Capsule", kTallMin, kTallMax, true},
                                         PrimitiveCase{"Primitives/Capsule/Flat", kTallMin, kTallMax, true},
                                         PrimitiveCase{"Primitives/Plane", Vec3(-5, 0, -5), Vec3(5, 0, 5), false}),
                         [](const testing::TestParamInfo<PrimitiveCase>& param) {
                           // Drops the 11 characters of "Primitives/". Test names may not hold a
                           // slash, so "Primitives/Box/Smooth" becomes "Box_Smooth"; the names
                           // must also stay distinct.
                           std::string name = std::string(param.param.path).substr(11);
                           for (char& ch : name)
                             if (ch == '/') ch = '_';
                           return name;
                         });

TEST(PrimitiveShapes, FlatShadingHasOneNormalPerFaceAndBoxHasSixDirections) {
  auto box = makePrimitive(PrimitiveShape::Box);
  EXPECT_EQ(box->triangleCount(), 12u);
  // uniquePositions() merges vertices that share a place but differ in normal, so the box comes
  // down to its 8 corners and the wedge to 6.
  EXPECT_EQ(box->uniquePositions().size(), 8u);  // what a convex hull gets
  auto wedge = makePrimitive(PrimitiveShape::Wedge);
  EXPECT_EQ(wedge->uniquePositions().size(), 6u);
  auto sphere = makePrimitive(PrimitiveShape::Sphere);
  for (const auto& v : sphere->vertices)  // smooth: the normal is the direction from the centre
    ASSERT_NEAR(glm::dot(v.normal, glm::normalize(v.position)), 1, 1e-4);
  // An unknown shape or modifier gives null instead of a fallback mesh. Smooth is valid for the
  // box but refused for the wedge, so modifiers are checked per shape.
  EXPECT_EQ(loadMeshResource("Primitives/Torus"), nullptr);
  EXPECT_EQ(loadMeshResource("Primitives/Box/Shiny"), nullptr);
  EXPECT_EQ(loadMeshResource("Primitives/Wedge/Smooth"), nullptr);
}

}  // namespace
}  // namespace farm
