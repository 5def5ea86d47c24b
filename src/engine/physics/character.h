// Character joint (a ball joint with a twist range and two swing ranges, on a Bullet
// constraint) and character controller (a capsule moved by displacements, sliding along
// what it hits, climbing steps and slopes up to its limits).
//
// CharacterJoint: on an object with a Rigidbody; its fields may be written freely and are
// taken up at the start of the next physics step (the joint is made, or remade, then). The
// connected anchor is fixed when the joint is first made, from the two bodies' poses then.
// CharacterController: not a rigid body; bodies do not push it, it does not push them.
// Units: metres; angles in degrees.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {

class Registry;
class Rigidbody;
template <class S>
class RecordBuilder;

struct SoftJointLimit {
  float limit = 0;  // degrees; swing limits take their size (a negative swing is its mirror)
  float bounciness = 0;
  float contactDistance = 0;
  static void reflect(RecordBuilder<SoftJointLimit>& r);
  friend bool operator==(const SoftJointLimit&, const SoftJointLimit&) = default;
};

class CharacterJoint final : public Component {
 public:
  CharacterJoint();
  ~CharacterJoint() override;

  Ref<Rigidbody> connectedBody;  // empty: the joint holds its body to the world
  Vec3 anchor{0.0f};             // in the object's local coordinates
  Vec3 axis{1, 0, 0};            // twist axis, local
  Vec3 swingAxis{0, 1, 0};       // swing 1 turns about it, local
  SoftJointLimit lowTwistLimit{-20};
  SoftJointLimit highTwistLimit{70};
  SoftJointLimit swing1Limit{40};
  SoftJointLimit swing2Limit{40};
  bool enableCollision = false;

  // Whether the Bullet constraint exists (after the first step with both bodies in the world).
  bool isConnected() const;
  // World positions of the anchor on this body and on the connected one (equal when the
  // joint holds exactly); the connected one is the world anchor for a joint without body.
  Vec3 worldAnchor() const;
  Vec3 connectedWorldAnchor() const;

  struct State;

 protected:
  void onLiveChanged(bool live) override;

 private:
  friend void characterJointLost(CharacterJoint&);
  friend struct JointAccess;
  std::unique_ptr<State> state_;
};

// Bits of CharacterController::collisionFlags.
enum CollisionFlags : int { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

class CharacterController final : public Component {
 public:
  float height = 2.0f;
  float radius = 0.5f;
  Vec3 center{0.0f};
  float slopeLimit = 45;  // degrees: steeper ground is a wall
  float stepOffset = 0.3f;
  float skinWidth = 0.08f;

  // Moves the object by `motion` (world metres), stopping at and sliding along solid
  // colliders; returns the collision flags of this move. Does nothing while not live.
  int move(Vec3 motion);
  bool isGrounded() const { return (flags_ & kCollidedBelow) != 0; }
  int collisionFlags() const { return flags_; }
  Vec3 velocity() const { return velocity_; }

 private:
  int flags_ = 0;
  Vec3 velocity_{0.0f};
};

}  // namespace farm
