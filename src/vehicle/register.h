// Registers the vehicle control and camera classes (Drive, Rotation, RotationCarController,
// ActiveCarSeleced, CameraScript, CameraControl, CenterOfmass, Suspension, TrailerScript,
// AddJoint, ArrowLook, EngineSound) with the reflection table, for scene files and calls by name.
#pragma once

namespace farm {
class Registry;
}

namespace farm::game {
void registerVehicleGameTypes(Registry& r);
}
