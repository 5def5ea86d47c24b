// The GL renderer on small hand-made frames, offscreen: sky and clears per camera and
// viewport, sun light and its shadow, point lights, fog, culling and batching, the 2D layer.
#include <glm/gtc/matrix_transform.hpp>

#include "desktop/desktop_scene.h"
#include "desktop/gl_fixture.h"
#include "engine/gl/gl_collect.h"
#include "engine/gl/gl_scene.h"
#include "engine/gl/gl_text.h"
#include "engine/render/gui.h"
#include "engine/render/mesh.h"
#include "engine/ui/texture.h"
#include "ui/ui_builders.h"

namespace farm::test {
namespace {

int brightness(const Rgba& p) { return p.r + p.g + p.b; }

class GlRenderTest : public GlTest {
 protected:
  gl::CameraDesc camera(Vec3 eye, Vec3 target) const {
    gl::CameraDesc c;
    c.view = glm::lookAt(eye, target, Vec3(0, 1, 0));
    c.projection = glm::perspective(glm::radians(60.0f), static_cast<float>(kWidth) / kHeight, 0.3f, 500.0f);
    c.position = eye;
    c.farClip = 500;
    return c;
  }
  // Window pixel (top left origin) of a world point seen by `c`.
  glm::ivec2 project(const gl::CameraDesc& c, Vec3 p) const {
    const Vec4 clip = c.projection * c.view * Vec4(p, 1);
    const Vec3 ndc = Vec3(clip) / clip.w;
    return {static_cast<int>((ndc.x * 0.5f + 0.5f) * kWidth), static_cast<int>((0.5f - ndc.y * 0.5f) * kHeight)};
  }
  gl::MeshDraw box(Vec3 pos, Vec3 scale, Color color) const {
    gl::MeshDraw d;
    d.mesh = boxMesh();
    d.model = glm::scale(glm::translate(Mat4(1.0f), pos), scale);
    d.look.color = color;
    return d;
  }
  gl::LightDesc sun(Vec3 direction, bool shadows) const {
    gl::LightDesc l;
    l.kind = gl::LightDesc::Kind::Directional;
    l.direction = direction;
    l.shadows = shadows;
    return l;
  }
  void draw(const gl::SceneFrame& f) {
    renderer_->clearTarget();
    renderer_->drawScene(f);
    grab();
  }
};

TEST_F(GlRenderTest, SkyFillsTheViewAndALaterCameraDrawsOverItsViewport) {
  gl::SceneFrame f;
  f.cameras.push_back(camera({0, 1, 0}, {0, 1, 10}));
  draw(f);
  const Rgba top = pixel(kWidth / 4, 2), horizon = pixel(kWidth / 4, kHeight / 2), below = pixel(kWidth / 4, kHeight - 2);
  const auto& env = f.environment;
  EXPECT_GT(top.b, top.r + 40) << "the zenith is blue";
  EXPECT_GT(brightness(horizon), brightness(top)) << "the horizon is lighter than the zenith";
  EXPECT_NEAR(below.r, env.skyGround.r * 255, 40) << "below the horizon shows the ground colour";

  gl::CameraDesc overlay = camera({0, 1, 0}, {0, 1, 10});
  overlay.viewport = {0.5f, 0, 0.5f, 1};
  overlay.clear = gl::CameraDesc::Clear::SolidColor;
  overlay.background = {1, 0, 0, 1};
  f.cameras.push_back(overlay);
  draw(f);
  const Rgba right = pixel(3 * kWidth / 4, 2), left = pixel(kWidth / 4, 2);
  EXPECT_EQ(right.r, 255);
  EXPECT_EQ(right.g, 0);
  EXPECT_EQ(left.b, top.b) << "the first camera's half is untouched";
}

TEST_F(GlRenderTest, SunLightsFacesTowardsItAndItsShadowFallsOnTheGround) {
  gl::SceneFrame f;
  const gl::CameraDesc cam = camera({0, 8, -10}, {0, 0, 0});
  f.cameras.push_back(cam);
  f.draws.push_back(box({0, -0.5f, 0}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1}));  // ground, top at y = 0
  f.draws.push_back(box({0, 2, 0}, {2, 2, 2}, {0.8f, 0.8f, 0.8f, 1}));
  f.lights.push_back(sun({0, -1, 0}, true));  // straight down: the shadow sits right under the box
  draw(f);

  const glm::ivec2 openGround = project(cam, {-5, 0, -3});
  const glm::ivec2 boxTop = project(cam, {0, 3, 0});
  const glm::ivec2 boxSide = project(cam, {0, 2, -1.01f});
  const Rgba lit = pixel(openGround.x, openGround.y);
  EXPECT_GT(brightness(pixel(boxTop.x, boxTop.y)), brightness(pixel(boxSide.x, boxSide.y)) + 100)
      << "the top face, facing the sun, is brighter than the side";

  // Raise the box: its shadow now falls on open ground in front of it.
  f.draws[1] = box({0, 6, 0}, {4, 1, 4}, {0.8f, 0.8f, 0.8f, 1});
  draw(f);
  const glm::ivec2 shadowSpot = project(cam, {0, 0, -1.0f});
  const Rgba shadowed = pixel(shadowSpot.x, shadowSpot.y);
  const Rgba litAgain = pixel(openGround.x, openGround.y);
  EXPECT_LT(brightness(shadowed) + 60, brightness(litAgain)) << "ground under the raised box is in shadow";
  EXPECT_EQ(brightness(lit), brightness(litAgain));

  // No visible acne: open ground is evenly lit, pixel to pixel.
  int lo = 765, hi = 0;
  for (int dx = -8; dx <= 8; ++dx) {
    const int b = brightness(pixel(openGround.x + dx, openGround.y));
    lo = std::min(lo, b);
    hi = std::max(hi, b);
  }
  EXPECT_LE(hi - lo, 6);

  gl::RenderSettings off = renderer_->settings();
  off.shadows = false;
  renderer_->setSettings(off);
  draw(f);
  EXPECT_NEAR(brightness(pixel(shadowSpot.x, shadowSpot.y)), brightness(litAgain), 6) << "shadows switched off";
}

TEST_F(GlRenderTest, StillCastersKeepTheirShadowUntilTheyMove) {
  gl::SceneFrame f;
  const gl::CameraDesc cam = camera({0, 8, -10}, {0, 0, 0});
  f.cameras.push_back(cam);
  f.draws.push_back(box({0, -0.5f, 0}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1}));
  f.draws.push_back(box({0, 6, 0}, {4, 1, 4}, {0.8f, 0.8f, 0.8f, 1}));
  f.draws[0].id = 1;
  f.draws[1].id = 2;
  f.lights.push_back(sun({0, -1, 0}, true));
  const glm::ivec2 under = project(cam, {0, 0, -1.0f}), aside = project(cam, {6, 0, -1.0f});
  for (int i = 0; i < 40; ++i) draw(f);  // long enough for both to count as still
  const int lit = brightness(pixel(aside.x, aside.y));
  EXPECT_LT(brightness(pixel(under.x, under.y)) + 60, lit) << "the still box's shadow";
  const int updates = renderer_->stats().shadowUpdates;
  draw(f);
  EXPECT_EQ(renderer_->stats().shadowUpdates, updates) << "nothing moved: the still casters' map is kept";

  // Moved, it casts from its new place at once, and its old shadow is gone.
  f.draws[1].model = glm::scale(glm::translate(Mat4(1.0f), Vec3(6, 6, 0)), Vec3(4, 1, 4));
  draw(f);
  EXPECT_NEAR(brightness(pixel(under.x, under.y)), lit, 6) << "no stale shadow where the box was";
  EXPECT_LT(brightness(pixel(aside.x, aside.y)) + 60, lit) << "the shadow under its new place";
  for (int i = 0; i < 40; ++i) draw(f);
  EXPECT_LT(brightness(pixel(aside.x, aside.y)) + 60, lit) << "still again, from the kept map";
}

// A field of small round casters seen from a camera that drives through it: their detail on
// screen changes with every step, their shadows must not.
TEST_F(GlRenderTest, AMovingCameraKeepsTheStillCastersMapUntilItLeavesItsReach) {
  static const std::shared_ptr<Mesh> sphere = makePrimitive(PrimitiveShape::Sphere);
  gl::MeshData ball;
  ball.owner = sphere;
  ball.vertices = reinterpret_cast<const float*>(sphere->vertices.data());
  ball.vertexCount = sphere->vertices.size();
  ball.indices = sphere->indices.data();
  ball.indexCount = sphere->indices.size();
  ball.boundsMin = sphere->boundsMin();
  ball.boundsMax = sphere->boundsMax();

  gl::SceneFrame f;
  f.cameras.push_back(camera({0, 3, -6}, {0, 0, 6}));
  f.lights.push_back(sun({0.3f, -1, 0.2f}, true));
  f.draws.push_back(box({0, -0.5f, 30}, {80, 1, 120}, {0.8f, 0.8f, 0.8f, 1}));
  f.draws.push_back(box({0, 6, 60}, {4, 1, 4}, {0.8f, 0.8f, 0.8f, 1}));  // far ahead, for the last view
  for (int i = 0; i < 48; ++i) {
    gl::MeshDraw d = box({static_cast<float>(i % 6) * 1.5f - 4, 0.3f, static_cast<float>(i / 6) * 2.5f}, {0.4f, 0.4f, 0.4f},
                         {0.6f, 0.5f, 0.2f, 1});
    d.mesh = ball;
    f.draws.push_back(d);
  }
  for (size_t i = 0; i < f.draws.size(); ++i) f.draws[i].id = i + 1;
  for (int i = 0; i < 40; ++i) draw(f);
  const int kept = renderer_->stats().shadowUpdates;

  // Forward and a little sideways, turning as it goes: a few metres, inside the map's margin.
  for (int i = 1; i <= 20; ++i) {
    const float t = static_cast<float>(i);
    f.cameras[0] = camera({0.05f * t, 3, -6 + 0.15f * t}, {0.1f * t, 0, 6 + 0.15f * t});
    draw(f);
  }
  EXPECT_EQ(renderer_->stats().shadowUpdates, kept) << "only the camera moved: the still casters' map is kept";

  // A ball comes to rest in the field: it casts at once, and the map is not drawn again for it.
  const glm::ivec2 spot = project(f.cameras[0], {1.7f, 0, 4.05f});
  const int open = brightness(pixel(spot.x, spot.y));
  gl::MeshDraw late = box({1.25f, 1.5f, 3.75f}, {0.8f, 0.8f, 0.8f}, {0.6f, 0.5f, 0.2f, 1});
  late.mesh = ball;
  late.id = f.draws.size() + 1;
  f.draws.push_back(late);
  for (int i = 0; i < 40; ++i) {
    draw(f);
    EXPECT_LT(brightness(pixel(spot.x, spot.y)) + 60, open) << "its shadow, frame " << i;
  }
  EXPECT_EQ(renderer_->stats().shadowUpdates, kept);

  // A still caster takes another mesh where it stands: its shadow is drawn again.
  f.draws[2].mesh = boxMesh();
  draw(f);
  EXPECT_EQ(renderer_->stats().shadowUpdates, kept + 1);

  // Far off, the map follows the camera: the raised box ahead shadows the ground under it.
  const gl::CameraDesc ahead = camera({0, 8, 50}, {0, 0, 60});
  f.cameras[0] = ahead;
  draw(f);
  EXPECT_GT(renderer_->stats().shadowUpdates, kept + 1);
  const glm::ivec2 under = project(ahead, {1.65f, 0, 61.1f}), aside = project(ahead, {-4, 0, 60});
  EXPECT_LT(brightness(pixel(under.x, under.y)) + 60, brightness(pixel(aside.x, aside.y))) << "the box's shadow in the new view";
}

TEST_F(GlRenderTest, PointAndSpotLightsReachOnlyTheirRange) {
  gl::SceneFrame f;
  const gl::CameraDesc cam = camera({0, 10, -12}, {0, 0, 0});
  f.cameras.push_back(cam);
  f.environment.ambient = {0.1f, 0.1f, 0.1f, 1};
  f.draws.push_back(box({0, -0.5f, 0}, {40, 1, 40}, {1, 1, 1, 1}));
  gl::LightDesc lamp;
  lamp.kind = gl::LightDesc::Kind::Point;
  lamp.position = {-4, 1, 0};
  lamp.range = 4;
  lamp.color = {1, 0.8f, 0.2f, 1};
  lamp.intensity = 2;
  f.lights.push_back(lamp);
  gl::LightDesc spot;
  spot.kind = gl::LightDesc::Kind::Spot;
  spot.position = {5, 4, 0};
  spot.direction = {0, -1, 0};
  spot.spotAngle = 40;
  spot.range = 10;
  spot.intensity = 2;
  f.lights.push_back(spot);
  draw(f);
  auto at = [&](Vec3 p) {
    const glm::ivec2 s = project(cam, p);
    return pixel(s.x, s.y);
  };
  const Rgba dark = at({0, 0, 0});
  EXPECT_GT(brightness(at({-4, 0, 0})), brightness(dark) + 150) << "under the lamp";
  EXPECT_GT(at({-4, 0, 0}).r, at({-4, 0, 0}).b) << "in the lamp's colour";
  EXPECT_GT(brightness(at({5, 0, 0})), brightness(dark) + 150) << "inside the spot's cone";
  EXPECT_NEAR(brightness(at({5, 0, 4.5f})), brightness(dark), 10) << "outside the cone, within range";

  f.lights.clear();  // switched off: the lamp's ground goes dark
  draw(f);
  EXPECT_NEAR(brightness(at({-4, 0, 0})), brightness(dark), 10);
}

TEST_F(GlRenderTest, FogTurnsDistantSurfacesToTheFogColour) {
  gl::SceneFrame f;
  const gl::CameraDesc cam = camera({0, 2, 0}, {0, 2, 10});
  f.cameras.push_back(cam);
  f.environment.fog = true;
  f.environment.fogStart = 10;
  f.environment.fogEnd = 100;
  f.environment.fogColor = {0.5f, 0.0f, 0.5f, 1};
  f.lights.push_back(sun({0.3f, -1, 0.5f}, false));
  f.draws.push_back(box({-2, 2, 5}, {2, 2, 1}, {0, 1, 0, 1}));      // near: plain green
  f.draws.push_back(box({30, 2, 150}, {40, 40, 1}, {0, 1, 0, 1}));  // past the fog's end
  draw(f);
  const glm::ivec2 near = project(cam, {-2, 2, 4.5f});
  const glm::ivec2 far = project(cam, {25, 2, 149.5f});
  EXPECT_GT(pixel(near.x, near.y).g, 150);
  EXPECT_LT(pixel(near.x, near.y).r, 60);
  const Rgba fogged = pixel(far.x, far.y);
  EXPECT_NEAR(fogged.r, 128, 3);
  EXPECT_NEAR(fogged.g, 0, 3);
}

TEST_F(GlRenderTest, CullsWhatIsOutOfViewAndBatchesSameMeshAndLook) {
  gl::SceneFrame f;
  f.cameras.push_back(camera({0, 5, -20}, {0, 0, 0}));
  for (int i = 0; i < 60; ++i)
    f.draws.push_back(box({static_cast<float>(i % 10) * 2 - 9, 0.5f, static_cast<float>(i / 10) * 2}, {1, 1, 1},
                          {0.2f + 0.01f * i, 0.4f, 0.6f, 1}));
  for (int i = 0; i < 25; ++i) f.draws.push_back(box({0, 0, -40.0f - i}, {1, 1, 1}, {1, 1, 1, 1}));  // behind
  draw(f);
  const gl::FrameStats& s = renderer_->stats();
  EXPECT_EQ(s.meshesCulled, 25);
  EXPECT_EQ(s.meshesDrawn, 60);
  EXPECT_LE(s.drawCalls, 2) << "one mesh, one texture: one instanced call (plus the sky)";

  // Transparent draws go one by one, after the opaque ones, and blend.
  f.draws.resize(1);
  f.draws[0] = box({0, 2, -10}, {30, 30, 1}, {1, 0, 0, 0.5f});
  f.draws[0].look.transparent = true;
  f.draws[0].look.unlit = true;
  draw(f);
  const Rgba blended = pixel(kWidth / 2, kHeight / 2);
  EXPECT_GT(blended.r, 127);
  EXPECT_GT(blended.b, 30) << "the sky shows through";
}

TEST_F(GlRenderTest, HalfResolutionAndMidFrameFlushesShowTheSamePicture) {
  gl::SceneFrame f;
  f.cameras.push_back(camera({0, 3, -12}, {0, 1, 0}));
  f.lights.push_back(sun({0.3f, -1, 0.4f}, true));
  f.draws.push_back(box({0, -0.5f, 0}, {40, 1, 40}, {0.3f, 0.6f, 0.2f, 1}));
  f.draws.push_back(box({-3, 1, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1}));
  f.draws.push_back(box({3, 1, 0}, {2, 2, 2}, {0.1f, 0.2f, 0.9f, 1}));
  const glm::ivec2 points[] = {
      project(f.cameras[0], {-3, 1, -1}), project(f.cameras[0], {3, 1, -1}), project(f.cameras[0], {0, 0, 6}), {kWidth / 2, 4}};
  draw(f);
  std::vector<Rgba> full;
  for (glm::ivec2 p : points) full.push_back(pixel(p.x, p.y));
  EXPECT_GT(full[0].r, full[0].b + 60) << "the left box is red";
  EXPECT_GT(full[1].b, full[1].r + 60) << "the right box is blue";

  gl::RenderSettings s = renderer_->settings();
  s.sceneScale = 0.5f;
  s.flushTriangles = 1;  // a flush after every draw
  renderer_->setSettings(s);
  draw(f);
  for (size_t i = 0; i < full.size(); ++i) {
    const Rgba p = pixel(points[i].x, points[i].y);
    EXPECT_NEAR(p.r, full[i].r, 24) << "point " << i;
    EXPECT_NEAR(p.g, full[i].g, 24) << "point " << i;
    EXPECT_NEAR(p.b, full[i].b, 24) << "point " << i;
  }
}

// Runs of one small mesh drawn as merged copies (the browser's way) must give the picture
// the instanced draws give: each copy its own matrix, normal, colour, emission and shadow
// flag, runs longer than one block, mirrored copies, at each lighting model.
TEST_F(GlRenderTest, MergedCopiesDrawTheSamePictureAsInstancedDraws) {
  gl::SceneFrame f;
  f.cameras.push_back(camera({0, 9, -16}, {0, 0, 2}));
  f.lights.push_back(sun({0.3f, -1, 0.4f}, true));
  gl::LightDesc lamp;
  lamp.kind = gl::LightDesc::Kind::Point;
  lamp.position = {2, 2, 0};
  lamp.range = 6;
  lamp.intensity = 2;
  f.lights.push_back(lamp);
  f.draws.push_back(box({0, -0.5f, 0}, {40, 1, 40}, {0.3f, 0.6f, 0.2f, 1}));
  for (int i = 0; i < 150; ++i) {  // three blocks' worth of one run
    const float x = static_cast<float>(i % 15) - 7.0f, z = static_cast<float>(i / 15) - 3.0f;
    gl::MeshDraw d = box({x, 0.4f + 0.05f * static_cast<float>(i % 7), z}, {0.6f, 0.8f + 0.1f * static_cast<float>(i % 5), 0.6f},
                         {0.2f + 0.005f * static_cast<float>(i), 0.1f, 0.9f - 0.005f * static_cast<float>(i), 1});
    d.model = glm::rotate(d.model, 0.1f * static_cast<float>(i), Vec3(0, 1, 0));
    if (i % 9 == 0) d.look.emission = {0.4f, 0.3f, 0, 1};
    d.receiveShadows = i % 4 != 0;
    d.id = static_cast<uintptr_t>(i + 1);
    f.draws.push_back(d);
  }
  for (int i = 0; i < 6; ++i) {  // a mirrored run of the same mesh
    gl::MeshDraw d = box({static_cast<float>(i) * 1.5f - 4, 1.5f, 6}, {-0.8f, 0.8f, 0.8f}, {0.9f, 0.9f, 0.2f, 1});
    f.draws.push_back(d);
  }
  for (const bool vertexLit : {false, true}) {
    gl::RenderSettings s = renderer_->settings();
    s.vertexLighting = vertexLit;
    s.mergeInstances = false;
    renderer_->setSettings(s);
    // The figures add up over drawScene calls: each draw's share is the difference.
    gl::FrameStats before = renderer_->stats();
    draw(f);
    const std::vector<uint8_t> instanced = pixels_;
    const int meshes = renderer_->stats().meshesDrawn - before.meshesDrawn;
    const int triangles = renderer_->stats().triangles - before.triangles;
    s.mergeInstances = true;
    renderer_->setSettings(s);
    before = renderer_->stats();
    draw(f);
    EXPECT_EQ(renderer_->stats().meshesDrawn - before.meshesDrawn, meshes) << "vertex lit " << vertexLit;
    EXPECT_EQ(renderer_->stats().triangles - before.triangles, triangles) << "vertex lit " << vertexLit;
    size_t differing = 0;
    for (size_t i = 0; i < pixels_.size(); ++i) differing += pixels_[i] != instanced[i];
    EXPECT_EQ(differing, 0u) << "vertex lit " << vertexLit;
    const Rgba boxTop = pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(boxTop.b + boxTop.r, boxTop.g + 40) << "the boxes are drawn, not only the ground (vertex lit " << vertexLit << ")";
  }
}

TEST_F(GlRenderTest, LayerQuadsDrawInPixelsWithTexturesAndAlpha) {
  auto tex = std::make_shared<ui::Texture>(2, 2);
  // Rows bottom up: bottom row red, green; top row blue, white.
  tex->pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  gl::Layer2D layer;
  layer.quad(nullptr, Rect{10, 20, 30, 40}, Rect{0, 0, 1, 1}, Color{0, 0, 1, 1});
  layer.quad(tex, Rect{100, 100, 40, 40}, Rect{0, 0, 1, 1}, Color{1, 1, 1, 1});
  layer.quad(nullptr, Rect{200, 10, 20, 20}, Rect{0, 0, 1, 1}, Color{1, 1, 1, 0.5f});
  renderer_->clearTarget();
  renderer_->drawLayer(layer);
  grab();
  EXPECT_EQ(pixel(12, 22).b, 255);
  EXPECT_EQ(pixel(9, 22).b, 0) << "left of the rect";
  EXPECT_EQ(pixel(12, 61).b, 0) << "below the rect (y grows downwards)";
  const Rgba tl = pixel(102, 102), bl = pixel(102, 137);
  EXPECT_GT(tl.b, 200) << "the texture's top row is at the top";
  EXPECT_GT(bl.r, 200);
  EXPECT_NEAR(pixel(210, 20).r, 128, 2);
  EXPECT_EQ(pixel(210, 20).a, 255);
}

TEST_F(GlRenderTest, RotatedQuadFollowsItsMatrix) {
  gl::Layer2D layer;
  // A tall bar turned 90 degrees about its centre becomes a wide bar.
  const Vec2 pivot{160, 120};
  Mat4 m = glm::translate(Mat4(1.0f), Vec3(pivot, 0)) * glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(0, 0, 1)) *
           glm::translate(Mat4(1.0f), Vec3(-pivot, 0));
  layer.quad(nullptr, Rect{150, 60, 20, 120}, Rect{0, 0, 1, 1}, Color{0, 1, 0, 1}, m);
  renderer_->clearTarget();
  renderer_->drawLayer(layer);
  grab();
  EXPECT_EQ(pixel(110, 120).g, 255);
  EXPECT_EQ(pixel(160, 70).g, 0);
}

TEST_F(GlRenderTest, GuiPassDrawsTurnedTexturesWithLowerDepthOnTop) {
  auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
    auto t = std::make_shared<ui::Texture>(2, 2);
    t->pixels.resize(16);
    for (size_t i = 0; i < 16; i += 4) {
      t->pixels[i] = r;
      t->pixels[i + 1] = g;
      t->pixels[i + 2] = b;
      t->pixels[i + 3] = 255;
    }
    return t;
  };
  World world;
  world.screen() = {kWidth, kHeight};
  Gui& gui = Gui::of(world);
  gui.depth = 0;
  gui.drawTexture(Rect{20, 20, 60, 60}, solid(0, 0, 255));  // depth 0: on top
  gui.depth = 1;
  gui.color = {1, 1, 1, 0.5f};
  gui.drawTexture(Rect{50, 50, 60, 60}, solid(255, 0, 0));
  gui.color = {1, 1, 1, 1};
  gui.depth = 0;
  gui.rotateAroundPivot(90, {200, 120});  // a tall bar turned a quarter clockwise lies flat
  gui.drawTexture(Rect{190, 60, 20, 120}, solid(0, 255, 0));
  gui.drawTexture(Rect{0, 0, 10, 10}, nullptr);
  gl::Layer2D layer;
  gl::collectGuiPass(world, layer);
  renderer_->clearTarget();
  renderer_->drawLayer(layer);
  grab();
  EXPECT_EQ(pixel(60, 60).b, 255) << "the lower depth draws over the higher";
  EXPECT_NEAR(pixel(100, 100).r, 128, 2) << "GUI colour tints (half alpha)";
  EXPECT_EQ(pixel(150, 120).g, 255);
  EXPECT_EQ(pixel(200, 70).g, 0);
}

// A key's label shows on its button while nothing covers the button's centre (the key would
// press what covers it) or the label's corner (the label would draw over it), and never on
// the phone's path.
TEST_F(GlRenderTest, KeyHintsShowOnlyOnButtonsNothingCovers) {
  UiWorld ui(kWidth, kHeight);
  GameObject& canvas = ui.canvas();
  ui.button(canvas, "Brake", {0.5f, 0.5f}, {0, 0}, {80, 80});
  GameObject& dialog = ui.element(canvas, "Dialog", {0.5f, 0.5f}, {0, 0}, {200, 200});
  gl::TextBaker text;
  const std::vector<gl::KeyHint> hints = {{"Canvas/Brake", "Space"}};
  const auto labels = [&] {
    gl::Layer2D layer;
    gl::collectKeyHints(ui.world, layer, text, hints);
    return layer.batches().size();
  };
  EXPECT_EQ(labels(), 0u) << "covered by the dialog";
  dialog.setActive(false);
  EXPECT_GT(labels(), 0u);
  // A dialog whose edge covers the label's corner (the button's centre still free).
  GameObject& edge = ui.element(canvas, "Edge", {0.5f, 0.5f}, {40, 40}, {30, 30});
  EXPECT_EQ(labels(), 0u) << "the label would draw over the dialog's edge";
  edge.setActive(false);
  EXPECT_GT(labels(), 0u);
  // A phone has no keys to hint at.
  ui.world.application().setPlatform(PlatformCode::Android);
  EXPECT_EQ(labels(), 0u) << "no key labels on the phone's path";
}

}  // namespace
}  // namespace farm::test
