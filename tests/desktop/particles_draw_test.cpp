// Every live particle of a scene goes to the renderer as one instanced batch, and shows.
#include <gtest/gtest.h>

#include "desktop/gl_fixture.h"
#include "engine/gl/gl_collect.h"
#include "engine/render/particles.h"
#include "engine/render/render.h"
#include "support/fixtures.h"

namespace farm::test {
namespace {

class ParticlesDraw : public GlTest {};

TEST_F(ParticlesDraw, AllSystemsDrawAsOneBatch) {
  registerAllTypes();
  World world;
  // The world's screen has to match the size of the picture read back, since the pixel below is
  // picked in those units.
  world.screen() = {kWidth, kHeight};
  GameObject& cam = world.createObject("Camera");
  cam.transform().setPosition({0, 0, -8});
  Camera& c = cam.addComponent<Camera>();
  c.clearFlags = Camera::Clear::SolidColor;
  c.backgroundColor = {0, 0, 0, 1};
  for (int i = 0; i < 2; ++i) {
    GameObject& o = world.createObject("Spray");
    o.transform().setPosition({i == 0 ? -1.0f : 1.0f, 0, 0});
    auto& p = o.addComponent<ParticleSystem>();
    p.rate = 600;
    // A lifetime of one second outlasts the six frames, so no particle dies before the count. At
    // 60 frames a second two systems emit about 2 * 600 * 0.1 = 120 particles, twice the limit
    // tested below.
    p.lifetime = 1;
    p.speed = 0;
    p.size = 0.3f;
    p.boxSize = {1, 2, 1};
    // Equal start and end colours keep the shade independent of a particle's age.
    p.color = p.endColor = {0.9f, 0.8f, 0.1f, 1};
  }
  runFrames(world, 6);

  gl::SceneFrame f;
  gl::collectScene(world, f);
  ASSERT_GT(f.draws.size(), 60u);
  renderer_->drawScene(f);
  const gl::FrameStats& s = renderer_->stats();
  EXPECT_EQ(s.meshesDrawn, static_cast<int>(f.draws.size()));
  EXPECT_EQ(s.drawCalls, 1) << "two systems, one instanced call";
  grab();
  // A little left of the centre, towards the system at x = -1; the middle itself lies between the
  // two sprays.
  const Rgba centre = pixel(kWidth / 2 - 20, kHeight / 2);
  EXPECT_GT(centre.r, 40);
  EXPECT_LT(centre.b, centre.r) << "the particles' yellow, not the black background";
}

}  // namespace
}  // namespace farm::test
