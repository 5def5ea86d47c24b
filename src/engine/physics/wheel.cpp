#include "engine/physics/wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal.h"

namespace farm {

namespace {
constexpr float kRollingResistance = 0.005f;  // of the normal force
constexpr float kWakeTorque = 10.0f;          // smaller motor torques (free-rolling trailers) let a body sleep
constexpr float kTwoPi = 6.28318530718f;

// The remainder of a turn; a step rarely takes a wheel past one, which needs no division.
float wrapDegrees(float d) { return d > -360.0f && d < 360.0f ? d : std::fmod(d, 360.0f); }
}  // namespace

WheelCollider::~WheelCollider() {
  // A wheel that never went live (made detached while a scene file is checked) has no world.
  if (!listed_) return;
  if (Physics* p = world().get<Physics>()) std::erase(wheelsOf(p->impl()), this);
}

void WheelCollider::onLiveChanged(bool live) {
  auto& list = wheelsOf(Physics::of(world()).impl());
  listed_ = live;
  if (live) {
    list.push_back(this);
  } else {
    std::erase(list, this);
    grounded_ = false;
  }
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  const Quat rot = t.rotation();
  position = t.position() - upOf(rot) * travel_;
  // Most wheels do not steer: no turn is the same as a turn by zero.
  const Quat steered = steerAngle == 0 ? rot : rot * glm::angleAxis(glm::radians(steerAngle), Vec3(0, 1, 0));
  rotation = steered * glm::angleAxis(glm::radians(rollDeg_), Vec3(1, 0, 0));
}

struct WheelStep {
  WheelCollider* w;
  BodyRec* body;
  Vec3 up;        // the body's, as the ray was cast
  Quat rotation;  // the wheel object's
  bool hit = false;
  RawHit ray;
};

// Grounded and holding (braked) wheels of one body: each takes its share of the body's mass.
struct WheelShare {
  int grounded = 0, holding = 0;
};

struct WheelAccess {
  // Scratch kept between steps (one thread; each step starts it empty).
  static inline std::vector<WheelStep> steps;
  static inline std::vector<std::pair<BodyRec*, WheelShare>> shares;

  static WheelShare& shareOf(BodyRec* b) {
    for (auto& s : shares)
      if (s.first == b) return s.second;
    shares.push_back({b, {}});
    return shares.back().second;
  }

  static void step(Physics::Impl& im, std::vector<BodyRec*>& bodies, float dt) {
    auto& list = wheelsOf(im);
    if (list.empty()) return;
    for (BodyRec* b : bodies) b->groundedWheels = 0;
    steps.clear();
    shares.clear();
    const btVector3 g = dynamicsWorld(im).getGravity();
    // Pass 1 casts every ray before pass 2 pushes: the counts per body give each wheel its share.
    for (WheelCollider* w : list) castRay(im, *w);
    for (WheelStep& s : steps) {
      if (s.hit) grounded(s, g, dt);
      else airborne(*s.w, dt);
    }
  }

  // The suspension ray of one wheel, queued for the forces; nothing for a wheel with no
  // dynamic body under it or on a resting one.
  static void castRay(Physics::Impl& im, WheelCollider& w) {
    auto* rb = static_cast<Rigidbody*>(Entity::resolve(w.body_));
    if (!rb || !bodyRecOf(*rb)) {
      rb = w.gameObject().getComponentInParent<Rigidbody>();
      w.body_ = rb ? rb->id() : EntityId{};
    }
    BodyRec* b = rb ? bodyRecOf(*rb) : nullptr;
    w.radius = std::max(0.01f, w.radius);
    w.suspensionDistance = std::max(0.0f, w.suspensionDistance);
    if (!b || rb->isKinematic() || !b->inWorld) {
      w.grounded_ = false;
      return;
    }
    btRigidBody& body = *b->body;
    const bool wake =
        std::fabs(w.motorTorque) > kWakeTorque || std::fabs(w.steerAngle - w.lastSteer_) > 0.01f || w.brakeTorque < w.lastBrake_;
    w.lastSteer_ = w.steerAngle;
    w.lastBrake_ = w.brakeTorque;
    if (wake) body.activate(true);
    if (!body.isActive()) {
      w.omega_ = 0;
      w.rpm_ = 0;
      return;  // resting: keep the last ground state, apply nothing
    }
    // Poses do not change between the two passes (forces only), so each is read once.
    const Vec3 up = b->rb->transform().up();
    WheelStep s{&w, b, up, w.transform().rotation()};
    const Vec3 origin = w.transform().position();
    const btVector3 from = bt(origin), to = bt(origin - up * (w.suspensionDistance + w.radius));
    s.hit = castSolidRay(im, from, to, &body, s.ray);
    WheelShare& sh = shareOf(b);
    if (s.hit) {
      ++sh.grounded;
      if (w.brakeTorque > 0) ++sh.holding;
    }
    steps.push_back(s);
  }

  // In the air the wheel hangs fully out and spins on its own torque.
  static void airborne(WheelCollider& w, float dt) {
    const float r = w.radius;
    w.grounded_ = false;
    w.travel_ = w.suspensionDistance;
    const float inertia = std::max(0.01f, 0.5f * w.mass * r * r);
    w.omega_ += w.motorTorque / inertia * dt;
    if (w.brakeTorque > 0) w.omega_ = 0;
    w.omega_ *= 0.99f;
    w.rpm_ = w.omega_ * 60.0f / kTwoPi;
    w.rollDeg_ = wrapDegrees(w.rollDeg_ + glm::degrees(w.omega_ * dt));
  }

  // Suspension and tyre forces of a wheel on the ground, pushed on its body (and back on a
  // dynamic body it stands on).
  static void grounded(WheelStep& s, const btVector3& g, float dt) {
    WheelCollider& w = *s.w;
    btRigidBody& body = *s.body->body;
    const float r = w.radius;
    const WheelShare& sh = shareOf(s.body);
    const float mass = s.body->rb->mass();
    const float len = w.suspensionDistance + r;
    const float dist = len * s.ray.fraction;
    const float travel = dist - r;
    const float compression = w.suspensionDistance - travel;
    const Vec3 up = s.up;
    const Vec3 n = glm::normalize(toVec(s.ray.normal));
    const Vec3 contact = toVec(s.ray.point);
    const btVector3 rel = bt(contact) - body.getCenterOfMassPosition();
    Vec3 v = toVec(body.getVelocityInLocalPoint(rel));
    btRigidBody* ground = nullptr;
    if (s.ray.rec->body && !s.ray.rec->body->rb->isKinematic()) ground = s.ray.rec->body->body.get();
    if (s.ray.rec->body) {
      const btRigidBody& gb = *s.ray.rec->body->body;
      v -= toVec(gb.getVelocityInLocalPoint(bt(contact) - gb.getCenterOfMassPosition()));
    }

    // Suspension: carries the wheel's share of the weight at the target position, spring
    // and damper around it, a stiff stop when bottomed out. Never pulls.
    const float share = mass / static_cast<float>(std::max(1, sh.grounded));
    const float rate = -glm::dot(v, up);
    float force = share * g.length() +
                  w.spring * (compression - w.suspensionDistance * std::clamp(w.targetPosition, 0.0f, 1.0f)) + w.damper * rate;
    if (travel < 0) force += 2 * w.spring * -travel + share * std::max(0.0f, rate) / dt;
    // A hard landing stops the fall; it must not throw the vehicle back up.
    force = std::clamp(force, 0.0f, share * (5 * g.length() + std::max(0.0f, rate) / dt));

    // Tyre: forces that would cancel the contact's sliding this step (gravity included, so a
    // parked vehicle does not creep), limited by the grip ellipse; at the limit it slides.
    const Quat wheelRot = w.steerAngle == 0 ? s.rotation : s.rotation * glm::angleAxis(glm::radians(w.steerAngle), Vec3(0, 1, 0));
    Vec3 fwd = wheelRot * Vec3(0, 0, 1);
    fwd -= n * glm::dot(fwd, n);
    if (glm::dot(fwd, fwd) < 1e-8f) fwd = glm::cross(rightOf(wheelRot), n);
    fwd = glm::normalize(fwd);
    const Vec3 side = glm::normalize(glm::cross(n, fwd));
    const Vec3 gv = toVec(g);
    const float vLong = glm::dot(v, fwd), vLat = glm::dot(v, side);

    const float latShare = mass / static_cast<float>(std::max(1, sh.grounded));
    float latF = -(vLat / dt + glm::dot(gv, side)) * latShare;
    const float drive = w.motorTorque / r;
    float longF = drive;
    bool locked = false;
    if (w.brakeTorque > 0) {
      const float holdShare = mass / static_cast<float>(std::max(1, sh.holding));
      const float needed = -(vLong / dt + glm::dot(gv, fwd)) * holdShare - drive;
      const float cap = w.brakeTorque / r;
      longF += std::clamp(needed, -cap, cap);
      locked = std::fabs(needed) <= cap;
    } else {
      const float rr = kRollingResistance * force;
      longF -= std::clamp(vLong * share / dt, -rr, rr);
    }
    const float gripL = std::max(1e-3f, w.forwardFriction * force), gripS = std::max(1e-3f, w.sidewaysFriction * force);
    const float e = std::sqrt((longF / gripL) * (longF / gripL) + (latF / gripS) * (latF / gripS));
    if (e > 1) {
      longF /= e;
      latF /= e;
    }

    const Vec3 total = n * force + fwd * longF + side * latF;
    body.applyForce(bt(total), rel);
    if (ground) ground->applyForce(bt(-total), bt(contact) - ground->getCenterOfMassPosition());

    // Wheel spin: rolls with the ground; spins up when the drive exceeds the grip.
    w.omega_ = locked ? 0.0f : vLong / r;
    if (!locked && e > 1 && std::fabs(drive) > gripL)
      w.omega_ += (drive > 0 ? 1.0f : -1.0f) * (std::fabs(drive) - gripL) / std::max(1.0f, share) * 10.0f;
    w.rpm_ = w.omega_ * 60.0f / kTwoPi;
    w.rollDeg_ = wrapDegrees(w.rollDeg_ + glm::degrees(w.omega_ * dt));
    w.travel_ = std::clamp(travel, 0.0f, w.suspensionDistance);
    w.grounded_ = true;
  }
};

void stepWheels(Physics::Impl& im, std::vector<BodyRec*>& bodies, float dt) { WheelAccess::step(im, bodies, dt); }

}  // namespace farm
