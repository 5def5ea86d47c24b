#include "support/fixtures.h"

#include "engine/core/reflect.h"
#include "engine/core/register.h"
#include "engine/cameras/cameras.h"
#include "engine/physics/physics.h"
#include "engine/vehicles/vehicles.h"

namespace farm::test {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::instance();
  registerCoreTypes(r);
  registerPhysicsTypes(r);
  registerVehicleTypes(r);
  registerCameraTypes(r);
}

}  // namespace farm::test
