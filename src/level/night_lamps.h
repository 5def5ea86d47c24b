// Lamps that burn at night: the lights in `lamps` are on exactly while no directional light
// is (the light button's night switches the sun off), checked after each frame's updates.
// Traffic vehicles carry one for their headlights, so a player sees them coming in the dark.
// Must not touch: the sun, the light button's own lights (the level controller's).
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class Light;
}  // namespace farm

namespace farm::game {

class NightLamps final : public Behaviour {
 public:
  std::vector<Ref<Light>> lamps;

  void start() override { lateUpdate(); }
  void lateUpdate() override;
};

void registerNightLampTypes(Registry& r);

}  // namespace farm::game
