// Particle systems, headless: births at the rate, lifetimes, stop, gravity, the box emitter,
// and that scaled time and activity govern the simulation.
#include <gtest/gtest.h>

#include "engine/render/particles.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Each test gets a fresh world, puts one emitter in it through spray(), steps it by fixed frames
// and reads the particles and counters back. The first frame passes no time, so 30 frames from the
// start simulate 29 steps.
class Particles : public testing::Test {
 protected:
  void SetUp() override { test::registerAllTypes(); }
  // The settings land after the component is added, so playOnAwake = false works only because the
  // system reads it later than that. Speed 0 keeps particles where they are born unless a test
  // adds motion.
  ParticleSystem& spray(float rate, float lifetime, bool awake = true) {
    GameObject& o = world.createObject("Spray");
    auto& p = o.addComponent<ParticleSystem>();
    p.playOnAwake = awake;
    p.rate = rate;
    p.lifetime = lifetime;
    p.speed = 0;
    return p;
  }
  World world;
};

TEST_F(Particles, EmitsAtItsRateAndLivesItsLifetime) {
  ParticleSystem& p = spray(30, 0.5f);
  world.runFrame(test::kFrame);
  EXPECT_TRUE(p.isEmitting());
  test::runFrames(world, 60);  // one second
  // 30 births a second living 0.5 s each leave 30 × 0.5 = 15 in the air; the margin of 1 covers a
  // birth that falls just either side of a frame.
  EXPECT_NEAR(static_cast<double>(p.emittedCount()), 30.0, 1.0);
  // Only the last half second's births are still in the air.
  EXPECT_NEAR(static_cast<double>(p.particleCount()), 15.0, 1.0);
  for (const auto& q : p.particles()) EXPECT_LT(q.age, 0.5f);
  test::runFrames(world, 120);
  EXPECT_NEAR(static_cast<double>(p.emittedCount()), 90.0, 1.0);
}

TEST_F(Particles, StopEndsTheBirthsAndTheAirEmptiesAfterOneLifetime) {
  ParticleSystem& p = spray(60, 1.0f);
  test::runFrames(world, 30);
  ASSERT_GT(p.particleCount(), 20u);
  p.stop();
  const uint64_t born = p.emittedCount();
  EXPECT_FALSE(p.isEmitting());
  EXPECT_TRUE(p.isPlaying()) << "what is in the air keeps falling";
  test::runFrames(world, 30);
  EXPECT_EQ(p.emittedCount(), born);
  EXPECT_GT(p.particleCount(), 0u);
  // With the 30 frames before, 61 have run since stop(), just over the 1 s lifetime, so even the
  // last born are gone.
  test::runFrames(world, 31);
  EXPECT_EQ(p.particleCount(), 0u);
  EXPECT_FALSE(p.isPlaying());

  p.play();
  test::runFrames(world, 10);
  EXPECT_GT(p.emittedCount(), born);
  p.clear();
  EXPECT_EQ(p.particleCount(), 0u);
  EXPECT_FALSE(p.isEmitting());
}

TEST_F(Particles, WaitsForPlayWithoutPlayOnAwake) {
  ParticleSystem& p = spray(60, 1, false);
  test::runFrames(world, 30);
  EXPECT_EQ(p.emittedCount(), 0u);
  p.play();
  test::runFrames(world, 30);
  EXPECT_NEAR(static_cast<double>(p.emittedCount()), 30.0, 1.0);
}

TEST_F(Particles, FallsWithGravityFromInsideTheTurnedBox) {
  ParticleSystem& p = spray(200, 5);
  p.gravity = 1;
  p.speed = 2;
  p.boxSize = {4, 0, 1};
  Transform& t = p.transform();
  t.setPosition({10, 20, 0});
  t.setEulerAngles({0, 90, 0});  // forward is +x; the box's 4 m side lies along z
  test::runFrames(world, 2);     // the world's first frame has no time
  ASSERT_FALSE(p.particles().empty());
  for (const auto& q : p.particles()) {
    EXPECT_NEAR(q.position.z, 0, 2.0f + 1e-3f);
    // Half the box's 1 m side, plus room for flight along +x: one 1/60 s step at 2 m/s is about
    // 0.03 m.
    EXPECT_NEAR(q.position.x, 10, 0.5f + 0.1f);
  }
  test::runFrames(world, 58);
  // The first births have fallen for about a second: v = -9.81 t, drop 9.81 t² / 2.
  const auto& first = p.particles().front();
  EXPECT_NEAR(first.velocity.y, -9.81f * first.age, 1e-3f);
  EXPECT_NEAR(first.velocity.x, 2.0f, 1e-4f);
  EXPECT_NEAR(first.position.y, 20 - 0.5f * 9.81f * first.age * first.age, 0.15f);
}

TEST_F(Particles, CapWaitsForDeathsAndPausedOrInactiveSystemsStandStill) {
  ParticleSystem& p = spray(600, 10);
  p.maxParticles = 50;
  test::runFrames(world, 30);
  // 29 steps at 600 a second would give 290 births, and none dies within 10 s, so the cap alone
  // holds the count at 50.
  EXPECT_EQ(p.particleCount(), 50u);

  world.time().setTimeScale(0);
  const Vec3 before = p.particles().front().position;
  // Gravity comes on only once time stands still; until here the particles were at rest, so a
  // shift could come only from a step that ignored the time scale.
  p.gravity = 1;
  test::runFrames(world, 30);
  EXPECT_EQ(p.particles().front().position, before);
  world.time().setTimeScale(1);

  p.gameObject().setActive(false);
  test::runFrames(world, 30);
  EXPECT_EQ(p.particles().front().position, before);
  p.gameObject().setActive(true);
  world.runFrame(test::kFrame);
  EXPECT_NE(p.particles().front().position, before);
}

TEST_F(Particles, ColourShadesOverTheLifetime) {
  ParticleSystem& p = spray(1, 2);
  p.color = {1, 0, 0, 1};
  p.endColor = {0, 0, 1, 1};
  ParticleSystem::Particle q;
  q.age = 0.5f;
  const Color c = p.colorAt(q);
  // 0.5 s of a 2 s lifetime is a quarter of the way: red 1 - 0.25, blue 0 + 0.25.
  EXPECT_FLOAT_EQ(c.r, 0.75f);
  EXPECT_FLOAT_EQ(c.b, 0.25f);
}

}  // namespace
}  // namespace farm
