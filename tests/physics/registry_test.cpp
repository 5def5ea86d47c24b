// The names scenes and bindings use for the physics, vehicle and camera classes.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Collects the class names in a table, each row pairing a class with the fields and then the
// methods it must expose, and hands the whole table to one shared check. The types are registered
// first, because the table and the direct lookup at the end both read the same process-wide
// registry. An empty last list means the row asks for no methods. Renaming a listed member needs
// the same change here.
TEST(PhysicsRegistry, SceneFacingClassesFieldsAndMethodsExist) {
  test::registerAllTypes();
  const Registry& r = Registry::instance();
  const std::vector<test::RegisteredClass> entries = {
      {"Rigidbody", {"mass", "isKinematic", "useGravity", "drag", "angularDrag"}, {}},
      {"BoxCollider", {"size", "center", "isTrigger"}, {}},
      {"SphereCollider", {"radius", "isTrigger"}, {}},
      {"CapsuleCollider", {"radius", "height", "direction"}, {}},
      {"CylinderCollider", {"radius", "height"}, {}},
      {"MeshCollider", {"convex"}, {}},
      {"TerrainCollider", {"heights"}, {}},
      {"WheelCollider",
       {"radius", "suspensionDistance", "spring", "damper", "targetPosition", "mass", "motorTorque", "brakeTorque", "steerAngle"},
       {}},
      {"CharacterJoint", {"connectedBody", "anchor", "swing1Limit", "swing2Limit", "lowTwistLimit", "highTwistLimit"}, {}},
      {"CharacterController", {"height", "radius", "slopeLimit", "stepOffset", "skinWidth"}, {}},
      {"VehicleController",
       {"wheels", "topSpeed", "reverseTopSpeed", "torqueCurve", "engineSound"},
       {"resetVehicle", "gameOver"}},
      {"VehicleStandardInput",
       {"continuousForwardAndReverse", "resetKey", "vehicle"},
       {"Racepressed", "Reset", "Reverseepressed", "handBrakePulled", "handBrakeReleased", "Reset_values"}},
      {"VehicleCameraController", {"target", "followDistance", "followHeight", "mode"}, {"Change_Modes"}},
      {"SmoothFollowCamera", {"target", "distance", "height", "heightDamping", "rotationDamping"}, {}},
      {"Joystick", {"knob", "horizontalAxis", "verticalAxis"}, {}},
  };
  test::expectRegistered(entries);
  // Collider has no row above, yet it must still be found by name, since the entry is
  // dereferenced; only its create function has to be empty.
  EXPECT_FALSE(r.find("Collider")->create) << "the abstract base is not a scene component";
}

}  // namespace
}  // namespace farm
