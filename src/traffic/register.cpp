#include "traffic/register.h"

#include "traffic/signals.h"
#include "traffic/traffic_car.h"

namespace farm::game {

void registerTrafficTypes(Registry& r) {
  registerSignalTypes(r);
  registerTrafficCarTypes(r);
}

}  // namespace farm::game
