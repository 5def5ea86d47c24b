/*
 * Keeps a marking object's active flag equal to its zone's live state, re-read at each late update
 * and written only on a change.
 */
#include "level/zone_glow.h"

#include "engine/core/reflect.h"
#include "engine/physics/physics.h"

namespace farm::game {

void ZoneGlow::lateUpdate() {
  const bool live = zone && zone->enabled() && zone->gameObject().activeInHierarchy();
  if (glow->activeSelf() != live) glow->setActive(live);
}

void registerZoneGlowTypes(Registry& r) {
  r.add<ZoneGlow, Behaviour>("ZoneGlow").field("zone", &ZoneGlow::zone).field("glow", &ZoneGlow::glow).required();
}

}  // namespace farm::game
