/*
 * Compares each lamp with the sun's state and writes only on a difference, skipping handles that
 * no longer give a light.
 */
#include "level/night_lamps.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/render/render.h"

namespace farm::game {

void NightLamps::lateUpdate() {
  const bool night = !RenderWorld::of(world()).sunOn();
  for (const auto& ref : lamps)
    if (Light* l = ref.get(); l && l->enabled() != night) l->setEnabled(night);
}

void registerNightLampTypes(Registry& r) { r.add<NightLamps, Behaviour>("NightLamps").field("lamps", &NightLamps::lamps); }

}  // namespace farm::game
