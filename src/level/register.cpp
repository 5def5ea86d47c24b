/*
 * Gathers the registration functions of the level behaviours behind one call; a new behaviour with
 * its own function needs a line here too.
 */
#include "level/register.h"

#include "level/game_controller.h"
#include "level/night_lamps.h"
#include "level/settings_panel.h"
#include "level/timer.h"
#include "level/utilities.h"
#include "level/zone_glow.h"

namespace farm::game {

void registerLevelTypes(Registry& r) {
  registerGameControllerTypes(r);
  registerTimerTypes(r);
  registerUtilityTypes(r);
  registerSettingsPanelTypes(r);
  registerZoneGlowTypes(r);
  registerNightLampTypes(r);
}

}  // namespace farm::game
