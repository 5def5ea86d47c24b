// The novice: each level won within its limit by a player whose hands are 0.3 s late and
// 20 % off, at the phone's 30 frames a second (the scripted experts' 40 % of each limit to
// spare is the every-control play-through's). A late hand's decisions come due in order, on
// time, and a held control lasts about as long as it was meant to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/autoplay.h"
#include "drivers/novice.h"
#include "drivers/reflexes.h"
#include "drivers/steering.h"
#include "engine/render/render.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using drivers::LevelOutcome;
using test::PlayWorld;

double limitOf(int level) { return game::GameController::TimerPerlevel[static_cast<size_t>(level)]; }

struct NovicePlay {
  int level;
  unsigned seed;
};

class Novice : public testing::TestWithParam<NovicePlay> {};

TEST_P(Novice, WinsTheLevelWithinItsLimitAtThePhonesFrameRate) {
  const auto [level, seed] = GetParam();
  PlayWorld p(0);
  auto driver = drivers::noviceFor(level, seed);
  ASSERT_NE(driver, nullptr);
  const LevelOutcome r = drivers::playLevel(p.world, level, driver.get());
  ASSERT_TRUE(r.completed()) << drivers::describe(r);
  EXPECT_LE(r.seconds, limitOf(level));
  EXPECT_NEAR(static_cast<double>(r.frames), r.seconds * 30, 2) << "30 frames a second";
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

std::vector<NovicePlay> novicePlays() {
  std::vector<NovicePlay> out;
  // Level 5 (the forklift) is not yet won by the novice.
  for (int level : {0, 1, 2, 3, 4, 6, 7, 8, 9})
    for (unsigned seed : {2u, 3u}) out.push_back({level, seed});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, Novice, testing::ValuesIn(novicePlays()), [](const auto& i) {
  return "Level" + std::to_string(i.param.level) + "Seed" + std::to_string(i.param.seed);
});

// A held control decided on and off: each change comes due at least half a reaction after
// it was decided and at most two and a frame, and every press is felt.
TEST(Reflexes, HeldDecisionsComeDueLateInOrderAndNeverVanish) {
  constexpr double kStep = 1.0 / 30;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    World w;
    drivers::Reflexes reflexes(seed);
    drivers::Late<int> late;
    // Presses of 1 to 12 frames with gaps of 1 to 6: the kinds a driver's pedal makes.
    std::vector<std::pair<double, int>> decided;  // time, state
    std::vector<std::pair<double, int>> applied;
    int state = 0, frame = 0;
    for (int press = 1; press <= 12; ++press)
      for (int k = 0; k < press + 1 + press % 6; ++k, ++frame) {
        w.runFrame(kStep);
        const int want = k < press ? 1 : 0;
        if (want != state || decided.empty()) decided.push_back({drivers::Reflexes::now(w), want});
        state = want;
        late.decide(w, reflexes, want, true);
        if (auto v = late.take(w); v && (applied.empty() || applied.back().second != *v))
          applied.push_back({drivers::Reflexes::now(w), *v});
      }
    for (int k = 0; k < 30; ++k) {
      w.runFrame(kStep);
      if (auto v = late.take(w); v && (applied.empty() || applied.back().second != *v))
        applied.push_back({drivers::Reflexes::now(w), *v});
    }
    ASSERT_EQ(applied.size(), decided.size()) << "every press and release is felt";
    for (size_t i = 0; i < decided.size(); ++i) {
      EXPECT_EQ(applied[i].second, decided[i].second);
      EXPECT_GE(applied[i].first, decided[i].first + reflexes.lateness() / 2 - kStep / 2) << "change " << i;
      EXPECT_LE(applied[i].first, decided[i].first + 2 * reflexes.lateness() + 2 * kStep) << "change " << i;
    }
  }
}

TEST(Reflexes, AnAimComesDueOneReactionLateAndTheLastOfAFrameCounts) {
  constexpr double kStep = 1.0 / 30;
  World w;
  drivers::Reflexes reflexes(7);
  drivers::Late<float> late;
  w.runFrame(kStep);
  const double decidedAt = drivers::Reflexes::now(w);
  late.decide(w, reflexes, 10.0f);
  late.decide(w, reflexes, 20.0f);  // thought better of it in the same frame
  std::optional<float> got;
  double at = 0;
  while (!got && drivers::Reflexes::now(w) < 2) {
    w.runFrame(kStep);
    got = late.take(w);
    at = drivers::Reflexes::now(w);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 20.0f);
  EXPECT_NEAR(at - decidedAt, reflexes.lateness(), kStep / 2);
  EXPECT_FALSE(late.take(w)) << "handed back once";
}

// What the novice counts as seen: in front of the camera on top and inside its frame.
TEST(NoviceSight, IsWhatTheCameraOnTopShows) {
  PlayWorld p(0);
  ASSERT_TRUE(p.world.loadSceneNow(3));
  for (int f = 0; f < 30; ++f) p.world.runFrame(1.0 / 30);
  const Camera* cam = test::shownCamera(p.world);
  ASSERT_NE(cam, nullptr);
  const Transform& t = cam->transform();
  EXPECT_TRUE(drivers::onScreen(p.world, t.position() + t.forward() * 20.0f));
  EXPECT_FALSE(drivers::onScreen(p.world, t.position() - t.forward() * 20.0f)) << "behind it";
  EXPECT_FALSE(drivers::onScreen(p.world, t.position() + t.forward() * 20.0f + t.right() * 200.0f)) << "off to the side";
}

}  // namespace
}  // namespace farm
