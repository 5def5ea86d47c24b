// Registers the level flow's classes (GameController, StarChain, Timer, Forever,
// loadingMovement) with the reflection table, for scene files and calls by name.
#pragma once

namespace farm {
class Registry;
}

namespace farm::game {
void registerLevelTypes(Registry& r);
}
