// Shows a zone's marking on the ground (a hitch zone, a parking bay, a slot, a field, a
// target) exactly while the zone is live: its trigger enabled on an active object. A zone
// that is shut, used up or destroyed shows nothing, so a player never drives to a bay that
// cannot take them.
//
// `glow` is the marking's object (a flat transparent box or outline), switched on and off;
// `zone` the trigger it stands for. A zone that has gone (destroyed) reads as shut, no fault.
// Must not touch: the zone's collider, the level flags.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class Collider;
}  // namespace farm

namespace farm::game {

class ZoneGlow final : public Behaviour {
 public:
  Ref<Collider> zone;
  Ref<GameObject> glow;

  void start() override { lateUpdate(); }
  // After the frame's updates and calls, so a zone opened or shut this frame shows so now.
  void lateUpdate() override;
};

void registerZoneGlowTypes(Registry& r);

}  // namespace farm::game
