/*
 * Passes one registry on to the three traffic registration functions, so callers need a single
 * call.
 */
#include "traffic/register.h"

#include "traffic/signal_lamps.h"
#include "traffic/signals.h"
#include "traffic/traffic_car.h"

namespace farm::game {

void registerTrafficTypes(Registry& r) {
  registerSignalTypes(r);
  registerSignalLampTypes(r);
  registerTrafficCarTypes(r);
}

}  // namespace farm::game
