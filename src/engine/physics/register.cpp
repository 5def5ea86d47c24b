/*
 * Describes the physics components to the registry, tying each field name to the member that holds
 * its value. The collider kinds name Collider as their base and add just their own dimensions,
 * while bodies, wheels, joints and character controllers are registered on their own. Most limits
 * are not checked here: makeBulletShape clamps or refuses bad collider sizes, and the wheel step
 * clamps its radius and suspension distance.
 */
#include "engine/core/reflect.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"

namespace farm {

// Reaches members that are not public, so a class with private fields has to befriend this
// function, as WheelCollider does. A wheel's running state, such as its spin and travel, is left
// out; just its settings and inputs are listed.
void registerPhysicsTypes(Registry& r) {
  r.add<Rigidbody>("Rigidbody")
      .field("mass", &Rigidbody::mass_)
      .field("drag", &Rigidbody::drag_)
      .field("angularDrag", &Rigidbody::angularDrag_)
      .field("useGravity", &Rigidbody::useGravity_)
      .field("isKinematic", &Rigidbody::kinematic_)
      .check([](const Rigidbody& b, FieldFaults& out) {
        // Negated so that a NaN mass is reported too. The check adds a message to the list and
        // leaves the body unchanged.
        if (!(b.mass() > 0)) out.emplace_back("mass", "must be more than 0, got " + std::to_string(b.mass()));
      });
  // Shared by the collider kinds below, which is why none of them repeats these fields.
  r.add<Collider>("Collider")
      .field("isTrigger", &Collider::trigger_)
      .field("center", &Collider::center_)
      .field("friction", &Collider::friction_)
      .field("bounciness", &Collider::bounciness_);
  r.add<BoxCollider, Collider>("BoxCollider").field("size", &BoxCollider::size_);
  r.add<SphereCollider, Collider>("SphereCollider").field("radius", &SphereCollider::radius_);
  // direction is an axis number: 0 lies along x, 1 along y and 2 along z, and height is measured
  // along it. The cylinder uses the same numbering.
  r.add<CapsuleCollider, Collider>("CapsuleCollider")
      .field("radius", &CapsuleCollider::radius_)
      .field("height", &CapsuleCollider::height_)
      .field("direction", &CapsuleCollider::direction_);
  r.add<CylinderCollider, Collider>("CylinderCollider")
      .field("radius", &CylinderCollider::radius_)
      .field("height", &CylinderCollider::height_)
      .field("direction", &CylinderCollider::direction_);
  r.add<MeshCollider, Collider>("MeshCollider")
      .field("convex", &MeshCollider::convex_)
      .field("vertices", &MeshCollider::vertices_);
  // heights must hold columns x rows values, with at least 2 of each: 3 columns and 2 rows need 6
  // heights. makeBulletShape refuses anything else.
  r.add<TerrainCollider, Collider>("TerrainCollider")
      .field("columns", &TerrainCollider::columns_)
      .field("rows", &TerrainCollider::rows_)
      .field("cellSize", &TerrainCollider::cellSize_)
      .field("heights", &TerrainCollider::heights_);
  r.add<WheelCollider>("WheelCollider")
      .field("radius", &WheelCollider::radius)
      .field("suspensionDistance", &WheelCollider::suspensionDistance)
      .field("spring", &WheelCollider::spring)
      .field("damper", &WheelCollider::damper)
      .field("targetPosition", &WheelCollider::targetPosition)
      .field("mass", &WheelCollider::mass)
      .field("forwardFriction", &WheelCollider::forwardFriction)
      .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
      .field("motorTorque", &WheelCollider::motorTorque)
      .field("brakeTorque", &WheelCollider::brakeTorque)
      .field("steerAngle", &WheelCollider::steerAngle);
  r.add<CharacterJoint>("CharacterJoint")
      .field("connectedBody", &CharacterJoint::connectedBody)
      .field("anchor", &CharacterJoint::anchor)
      .field("axis", &CharacterJoint::axis)
      .field("swingAxis", &CharacterJoint::swingAxis)
      .field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
      .field("highTwistLimit", &CharacterJoint::highTwistLimit)
      .field("swing1Limit", &CharacterJoint::swing1Limit)
      .field("swing2Limit", &CharacterJoint::swing2Limit)
      .field("enableCollision", &CharacterJoint::enableCollision);
  r.add<CharacterController>("CharacterController")
      .field("height", &CharacterController::height)
      .field("radius", &CharacterController::radius)
      .field("center", &CharacterController::center)
      .field("slopeLimit", &CharacterController::slopeLimit)
      .field("stepOffset", &CharacterController::stepOffset)
      .field("skinWidth", &CharacterController::skinWidth);
}

}  // namespace farm
