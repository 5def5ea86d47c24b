// The animal trailer and its ramp hold the cow: walked flat out into the trailer's side
// rails, its front, or over the edge of the ramp, it stays inside.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "missions/load_animal.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using test::PlayWorld;

struct PenWalk {
  const char* what;
  int scene;    // 11: the cow on the bed (unloading), 6: the cow by the trough (loading)
  bool onRamp;  // set down halfway up the ramp first
  Vec3 facing;  // in the frame of the trailer (or the ramp)
};

// The trailer's front faces +z (the tractor); the ramp runs along its own z, up to the bed.
const PenWalk kWalks[] = {
    {"left rails", 11, false, {-1, 0, 0}},
    {"right rails", 11, false, {1, 0, 0}},
    {"front", 11, false, {0, 0, 1}},
    {"left of the ramp, going down", 11, true, {-1, 0, 0}},
    {"right of the ramp, going up", 6, true, {1, 0, 0}},
};

TEST(AnimalPen, TheCowIsHeldByTheRailsTheFrontAndTheRampsSides) {
  for (const PenWalk& w : kWalks) {
    SCOPED_TRACE(w.what);
    PlayWorld p;
    ASSERT_TRUE(p.world.loadSceneNow(w.scene));
    p.world.runFrame(test::kFrame);
    auto* cow = p.world.findComponentOfType<game::LoadAnimal>();
    ASSERT_NE(cow, nullptr);
    const Transform& frame = p.at(w.onRamp ? "Ramp" : "Trailer").transform();
    Transform& t = cow->transform();
    if (w.onRamp) t.setPosition(frame.transformPoint({0, 0.1f, 0}));
    const Vec3 ahead = frame.transformDirection(w.facing);
    t.setRotation(glm::quatLookAt(glm::normalize(Vec3(ahead.x, 0, ahead.z)), Vec3(0, 1, 0)) *
                  glm::angleAxis(glm::radians(180.0f), Vec3(0, 1, 0)));
    ASSERT_GT(glm::dot(t.forward(), ahead), 0.9f);
    p.world.get<Input>()->setAxisValue("Vertical", 1);
    float outmost = 0;
    for (int f = 0; f < 60 * 3; ++f) {
      p.world.runFrame(test::kFrame);
      const Vec3 local = frame.inverseTransformPoint(t.position());
      outmost = std::max(outmost, glm::dot(local, w.facing));
    }
    const Vec3 local = frame.inverseTransformPoint(t.position());
    // The rails stand 1.01 m out, the front 2.21 m; the ramp's sides 0.98 m out.
    EXPECT_LT(outmost, w.onRamp ? 0.98f : w.facing.z != 0 ? 2.21f : 1.01f);
    EXPECT_GT(outmost, w.onRamp ? 0.3f : w.facing.z != 0 ? 1.0f : 0.3f) << "never walked there";
    EXPECT_GT(local.y, w.onRamp ? 0.0f : 1.2f) << "fell off";
  }
}

}  // namespace
}  // namespace farm
