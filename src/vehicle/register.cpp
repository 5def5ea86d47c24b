/*
 * Gathers the registration of the vehicle modules into one call; a new module's register function
 * must be added here for scene files to find its types.
 */
#include "vehicle/register.h"

#include "vehicle/activation.h"
#include "vehicle/camera_views.h"
#include "vehicle/chassis.h"
#include "vehicle/drive.h"
#include "vehicle/engine_sound.h"
#include "vehicle/hitch.h"
#include "vehicle/rotation.h"

namespace farm::game {

void registerVehicleGameTypes(Registry& r) {
  registerDriveTypes(r);
  registerRotationTypes(r);
  registerActivationTypes(r);
  registerCameraViewTypes(r);
  registerChassisTypes(r);
  registerHitchTypes(r);
  registerEngineSoundTypes(r);
}

}  // namespace farm::game
