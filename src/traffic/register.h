// Registers the traffic subsystem's behaviours: traffic cars, lights and the red-light check.
#pragma once

namespace farm {
class Registry;
}

namespace farm::game {

void registerTrafficTypes(Registry& r);

}  // namespace farm::game
