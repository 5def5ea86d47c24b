// Night lamps burn exactly while no sun is on, whichever way the sun goes (its object hidden
// or its light switched off), and a lamp list with a gap is no fault.
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "level/night_lamps.h"
#include "support/fixtures.h"

namespace farm::game {
namespace {

TEST(NightLamps, BurnWhileNoSunIsOn) {
  test::registerAllTypes();
  World world;
  GameObject& sun = world.createObject("Lights");
  Light& sunLight = sun.addComponent<Light>();
  sunLight.kind = Light::Kind::Directional;
  GameObject& car = world.createObject("Car");
  Light& lamp = world.createObject("Headlights", &car.transform()).addComponent<Light>();
  lamp.kind = Light::Kind::Spot;
  lamp.setEnabled(false);
  auto& night = car.addComponent<NightLamps>();
  night.lamps = {Ref<Light>(&lamp), Ref<Light>()};
  test::runFrames(world, 1);
  EXPECT_FALSE(lamp.enabled()) << "day";
  sun.setActive(false);
  test::runFrames(world, 1);
  EXPECT_TRUE(lamp.enabled()) << "the sun's object hidden";
  sun.setActive(true);
  test::runFrames(world, 1);
  EXPECT_FALSE(lamp.enabled());
  sunLight.setEnabled(false);
  test::runFrames(world, 1);
  EXPECT_TRUE(lamp.enabled()) << "the sun's light switched off";
}

}  // namespace
}  // namespace farm::game
