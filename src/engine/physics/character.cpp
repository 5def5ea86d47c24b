/*
 * Holds jointed bodies together with Bullet constraints and moves character capsules by sweeping
 * them through the same dynamics world. A live joint only enters a list; syncJoints later builds
 * its constraint, or rebuilds it when its bodies or settings differ from the saved copy. Removing
 * a body from the world destroys its constraints, and a later sync makes them again once the
 * bodies are back. The controller has no body here: each move sweeps a temporary capsule from the
 * transform's position and writes the result back to the transform.
 */
#include "engine/physics/character.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/physics/internal.h"

namespace farm {

void SoftJointLimit::reflect(RecordBuilder<SoftJointLimit>& r) {
  r.field("limit", &SoftJointLimit::limit)
      .field("bounciness", &SoftJointLimit::bounciness)
      .field("contactDistance", &SoftJointLimit::contactDistance);
}

// ------------------------------------------------------------------------ joint

struct CharacterJoint::State {
  Physics::Impl* im = nullptr;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  // Borrowed from the physics world; characterJointLost clears both when the constraint goes, so
  // neither outlives its body.
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  // The settings the constraint was made from.
  EntityId connected{};
  Vec3 anchor{0.0f}, axis{0.0f}, swingAxis{0.0f};
  // In order: low twist, high twist, swing 1, swing 2.
  SoftJointLimit limits[4];
  bool collide = false;
  // The connected side's frame, fixed when first made for this connected body.
  bool haveFrameB = false;
  EntityId frameBFor{};
  btTransform frameB = btTransform::getIdentity();
  bool warned = false;
};

CharacterJoint::CharacterJoint() : state_(std::make_unique<State>()) {}

// The constraint must already be out of the world, which would otherwise keep a pointer to freed
// memory. frameB stays, so a rebuilt joint between two bodies returns to its first attachment.
void characterJointLost(CharacterJoint& j) {
  j.state_->constraint.reset();
  j.state_->a = j.state_->b = nullptr;
}

struct JointAccess {
  static void drop(CharacterJoint& j) {
    CharacterJoint::State& s = *j.state_;
    if (s.constraint && s.im) dynamicsWorld(*s.im).removeConstraint(s.constraint.get());
    characterJointLost(j);
  }

  static bool unchanged(const CharacterJoint& j, const CharacterJoint::State& s) {
    return s.connected == j.connectedBody.id() && s.anchor == j.anchor && s.axis == j.axis && s.swingAxis == j.swingAxis &&
           s.limits[0] == j.lowTwistLimit && s.limits[1] == j.highTwistLimit && s.limits[2] == j.swing1Limit &&
           s.limits[3] == j.swing2Limit && s.collide == j.enableCollision;
  }

  static void sync(Physics::Impl& im, CharacterJoint& j) {
    CharacterJoint::State& s = *j.state_;
    s.im = &im;
    Rigidbody* own = j.getComponent<Rigidbody>();
    BodyRec* a = own ? bodyRecOf(*own) : nullptr;
    Rigidbody* other = j.connectedBody.get();
    BodyRec* b = other ? bodyRecOf(*other) : nullptr;
    // With no connected body the joint holds to the world; with one named but not yet in the
    // world, it waits unbuilt.
    if (!a || !a->inWorld || (other && (!b || !b->inWorld))) {
      if (s.constraint) drop(j);
      if (!a && !s.warned) {
        s.warned = true;
        Log::warning("character joint on " + j.gameObject().path() + " has no rigid body on its object; it holds nothing");
      }
      return;
    }
    if (s.constraint && s.a == a && s.b == b && unchanged(j, s)) return;
    if (s.constraint) drop(j);

    // Joint frame in A's mass frame: x the twist axis, y the swing axis.
    Vec3 x = glm::length(j.axis) > 1e-6f ? glm::normalize(j.axis) : Vec3(1, 0, 0);
    // Takes the part along x out of the swing axis so the two are perpendicular. If nothing is
    // left, a world axis not close to x stands in: x = (1,0,0) gives y = (0,1,0), and x = (0,1,0)
    // gives y = (1,0,0).
    Vec3 y = j.swingAxis - x * glm::dot(j.swingAxis, x);
    if (glm::length(y) < 1e-6f) y = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(1, 0, 0) - x * x.x;
    y = glm::normalize(y);
    const Vec3 z = glm::cross(x, y);
    // Bullet takes the matrix row by row, so x, y and z end up as its columns.
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    const btTransform frameA(basis, bt(j.anchor - a->com));
    const btTransform worldFrame = a->body->getWorldTransform() * frameA;
    // Measured from the current pose only when the connected body changes. Taking it again at each
    // rebuild would turn any drift between two bodies into the new rest position.
    if (!s.haveFrameB || s.frameBFor != j.connectedBody.id()) {
      s.frameB = b ? b->body->getWorldTransform().inverse() * worldFrame : worldFrame;
      s.haveFrameB = true;
      s.frameBFor = j.connectedBody.id();
    }
    if (b) s.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, *b->body, frameA, s.frameB, RO_XYZ);
    else s.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, frameA, RO_XYZ);
    btGeneric6DofSpring2Constraint& c = *s.constraint;
    c.setLinearLowerLimit(btVector3(0, 0, 0));
    c.setLinearUpperLimit(btVector3(0, 0, 0));
    // Sorted because Bullet treats a lower limit above the upper one as a free axis: limits 30 and
    // -20 become -20 to 30.
    const float lo = std::min(j.lowTwistLimit.limit, j.highTwistLimit.limit),
                hi = std::max(j.lowTwistLimit.limit, j.highTwistLimit.limit);
    const float s1 = std::min(std::fabs(j.swing1Limit.limit), 179.0f), s2 = std::min(std::fabs(j.swing2Limit.limit), 89.0f);
    c.setAngularLowerLimit(btVector3(glm::radians(lo), glm::radians(-s1), glm::radians(-s2)));
    c.setAngularUpperLimit(btVector3(glm::radians(hi), glm::radians(s1), glm::radians(s2)));
    // Bullet numbers the linear axes 0 to 2 and the angular ones 3 to 5. Twist has one bounce for
    // both ends, so the larger setting wins.
    c.setBounce(3, std::max(j.lowTwistLimit.bounciness, j.highTwistLimit.bounciness));
    c.setBounce(4, j.swing1Limit.bounciness);
    c.setBounce(5, j.swing2Limit.bounciness);
    // Lets removeConstraintsOf find this joint and tell it that its constraint is gone.
    c.setUserConstraintPtr(&j);
    // Bullet's flag disables collision between the linked bodies, hence the negation.
    dynamicsWorld(im).addConstraint(&c, !j.enableCollision);
    a->body->activate(true);
    if (b) b->body->activate(true);
    s.a = a, s.b = b;
    s.connected = j.connectedBody.id();
    s.anchor = j.anchor, s.axis = j.axis, s.swingAxis = j.swingAxis, s.collide = j.enableCollision;
    s.limits[0] = j.lowTwistLimit, s.limits[1] = j.highTwistLimit, s.limits[2] = j.swing1Limit, s.limits[3] = j.swing2Limit;
  }
};

void syncJoints(Physics::Impl& im) {
  for (CharacterJoint* j : jointsOf(im)) JointAccess::sync(im, *j);
}

CharacterJoint::~CharacterJoint() {
  // A joint that never went live (made detached while a scene file is checked) has no world.
  if (!state_->im) return;
  // Physics may already be gone at teardown. Otherwise the joint must leave the list, or the next
  // syncJoints would follow a dangling pointer.
  if (Physics* p = world().get<Physics>()) {
    JointAccess::drop(*this);
    std::erase(jointsOf(p->impl()), this);
  }
}

void CharacterJoint::onLiveChanged(bool live) {
  Physics::Impl& im = Physics::of(world()).impl();
  state_->im = &im;
  auto& list = jointsOf(im);
  if (live) {
    list.push_back(this);
  } else {
    JointAccess::drop(*this);
    std::erase(list, this);
  }
}

bool CharacterJoint::isConnected() const { return state_->constraint != nullptr; }

Vec3 CharacterJoint::worldAnchor() const { return transform().transformPoint(anchor); }

Vec3 CharacterJoint::connectedWorldAnchor() const {
  const State& s = *state_;
  if (!s.constraint) return worldAnchor();
  if (!s.b) return toVec(s.frameB.getOrigin());
  return toVec((s.b->body->getWorldTransform() * s.frameB).getOrigin());
}

// ------------------------------------------------------------------------ controller

namespace {

struct SweepCb : btCollisionWorld::ClosestConvexResultCallback {
  SweepCb(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
};

// Fraction of the way from `from` to `to` the capsule can go, and the normal it meets.
float sweep(btDiscreteDynamicsWorld& w, const btConvexShape& shape, const btVector3& from, const btVector3& to,
            btVector3& normal) {
  // The normal is left unset whenever 1 is returned, so callers read it only after a hit.
  if ((to - from).length2() < 1e-12f) return 1;
  SweepCb cb(from, to);
  // All group bits are set so the other object's own mask does not exclude it, except a mask of 0,
  // which bodies without solid parts have.
  cb.m_collisionFilterGroup = -1;
  cb.m_collisionFilterMask = kGroupStatic | kGroupDynamic | kGroupKinematic;
  w.convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), cb, 0);
  if (!cb.hasHit()) return 1;
  normal = cb.m_hitNormalWorld.normalized();
  return cb.m_closestHitFraction;
}

}  // namespace

int CharacterController::move(Vec3 motion) {
  flags_ = kCollidedNone;
  if (!isActiveAndEnabled() || !std::isfinite(motion.x + motion.y + motion.z)) return flags_;
  Physics::Impl& im = Physics::of(world()).impl();
  syncWorld(im);
  btDiscreteDynamicsWorld& w = dynamicsWorld(im);
  const Vec3 scale = glm::abs(transform().lossyScale());
  const float r = std::max(0.01f, radius * std::max(scale.x, scale.z));
  // At least a sphere: radius 0.5 with height 0.8 gives h = 1 and a straight section of 0.
  const float h = std::max(2 * r, height * scale.y);
  // The skin is a gap kept between the capsule and what it touches, so a resting capsule
  // starts each sweep clear of the ground.
  const float skin = std::clamp(skinWidth, 0.001f, r * 0.5f);
  btCapsuleShape shape(r, h - 2 * r);
  const Vec3 start = transform().position() + transform().rotation() * (center * scale);
  // A surface is walkable when its normal's y reaches this; a limit of 45 degrees gives about
  // 0.707.
  const float cosLimit = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));

  // Goes as far as the sweep allows, less the skin; returns whether it hit.
  auto advance = [&](btVector3& pos, const btVector3& delta, btVector3& normal) {
    const float len = delta.length();
    if (len < 1e-7f) return false;
    const float f = sweep(w, shape, pos, pos + delta, normal);
    if (f >= 1) {
      pos += delta;
      return false;
    }
    // With len 1, a hit at 0.3 and skin 0.08, it moves 0.22. A hit nearer than the skin moves
    // nothing rather than backing off.
    pos += delta * (std::max(0.0f, f * len - skin) / len);
    return true;
  };

  struct Outcome {
    btVector3 pos;
    int flags = 0;
    bool steepLanding = false;
  };
  const Vec3 horiz(motion.x, 0, motion.z);
  // Lifts, slides sideways, then comes down, working from start and leaving the transform alone,
  // so it can be run again with another lift.
  auto attempt = [&](float lift) {
    Outcome o{bt(start)};
    btVector3 n;
    btVector3 up(0, 0, 0);
    if (lift > 0) {
      btVector3 p = o.pos;
      advance(p, btVector3(0, lift, 0), n);
      // The rise actually achieved, which a low ceiling can cut short; the way down must undo this
      // much and not the full lift.
      up = p - o.pos;
      o.pos = p;
    }
    btVector3 rest = bt(horiz);
    // Each pass slides along the last surface hit; the cap of four ends the back and forth in a
    // tight corner.
    for (int i = 0; i < 4 && rest.length2() > 1e-12f; ++i) {
      const btVector3 from = o.pos;
      if (!advance(o.pos, rest, n)) break;
      // Walls and too-steep ground stop the move into them; gentler slopes are climbed.
      btVector3 plane = n;
      if (n.y() < cosLimit) {
        o.flags |= kCollidedSides;
        // Flattened so that sliding along a steep face cannot carry the capsule up it. A normal
        // pointing straight down leaves no sideways direction, and the slide ends.
        plane.setY(0);
        if (plane.length2() < 1e-8f) break;
        plane.normalize();
      }
      const btVector3 left = rest - (o.pos - from);
      // Drops the part of the remaining move that goes into the surface: (0.6, 0, 0.6) left
      // against a wall with normal (-1, 0, 0) becomes (0, 0, 0.6).
      rest = left - plane * left.dot(plane);
    }
    // Down again by the lift, plus the move's own vertical part.
    const float down = up.y() - motion.y;
    // Negative means net upward: a lift of 0.3 with motion.y 0.5 gives -0.2, so the capsule rises
    // 0.2 more and a hit counts as above.
    if (std::fabs(down) > 1e-7f && advance(o.pos, btVector3(0, -down, 0), n)) {
      if (down > 0 && n.y() >= cosLimit) o.flags |= kCollidedBelow;
      else if (down > 0) {
        // The rounded bottom on an edge meets a slanted normal; ground straight below, right
        // under the capsule, tells a step's top from a steep slope.
        const btVector3 from = o.pos, to = o.pos - btVector3(0, h * 0.5f + 3 * skin, 0);
        // The ray runs from the capsule's centre to three skins below its bottom, enough to cross
        // the gap that advance leaves.
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        ray.m_collisionFilterMask = kGroupStatic | kGroupDynamic | kGroupKinematic;
        w.rayTest(from, to, ray);
        if (ray.hasHit() && ray.m_hitNormalWorld.normalized().y() >= cosLimit) o.flags |= kCollidedBelow;
        else o.steepLanding = true, o.flags |= kCollidedSides;
      } else o.flags |= kCollidedAbove;
    }
    return o;
  };
  // Lifting is tried only when there is sideways motion; a purely vertical move goes straight up
  // or down.
  Outcome o = attempt(glm::length(horiz) > 1e-6f ? std::max(0.0f, stepOffset) : 0.0f);
  // A step up that ends on ground too steep to stand on is no step: walk without it.
  if (o.steepLanding || (o.pos.y() - start.y > std::max(0.0f, stepOffset) + 1e-4f && !(o.flags & kCollidedBelow))) o = attempt(0);
  flags_ = o.flags;
  btVector3 n;
  if (!(flags_ & kCollidedBelow)) {
    // A capsule resting one skin above the ground may not have hit it in this move; looking two
    // skins down still reports it as grounded, without moving it.
    const float f = sweep(w, shape, o.pos, o.pos - btVector3(0, 2 * skin, 0), n);
    if (f < 1 && n.y() >= cosLimit) flags_ |= kCollidedBelow;
  }
  const Vec3 moved = toVec(o.pos) - start;
  const float dt = world().time().deltaTime();
  velocity_ = dt > 0 ? moved / dt : Vec3(0.0f);
  // Adds the distance moved, not the capsule's position, which is offset from the object by the
  // scaled center.
  transform().setPosition(transform().position() + moved);
  return flags_;
}

}  // namespace farm
