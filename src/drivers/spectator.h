// The driver of a level that plays itself (the silage unloading): it touches nothing and
// only watches the level run to its result.
#pragma once

#include "drivers/level_driver.h"

namespace farm::drivers {

class Spectator final : public LevelDriver {};

}  // namespace farm::drivers
