// Registers the core's own component classes (Transform, Behaviour) with the reflection table.
#pragma once

namespace farm {
class Registry;
void registerCoreTypes(Registry& r);
}  // namespace farm
