/*
 * Builds one fixed scene directly on Bullet and advances it in 0.02 s steps. Solids live in a
 * world with gravity and a solver; trigger volumes live in a second, collision-only world, where
 * moving parts are stood in for by objects sharing their shapes. A step places the cars, turns
 * wheel rays into forces, runs the solver, carries the new poses into the trigger world and counts
 * overlaps there. That order matters, because each stage reads what an earlier one wrote. The
 * tractor has to be the first body created, since the wheel code finds it by index.
 */
#include "bench/reference_scene.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace farm {

// The height depends on position alone and stays within 0.05 m of zero, so triangles that share a
// corner agree on its height and the mesh has no cracks.
float benchGroundHeight(float x, float z) { return 0.05f * std::sin(x * 0.3f) * std::cos(z * 0.27f); }

namespace {
// 100 cells of 2 m span 200 m, from -100 to 100 on both axes; two triangles per cell give 100 *
// 100 * 2 = 20000.
constexpr int kCells = 100;
constexpr float kCell = 2.0f;
}  // namespace

// The vectors and unique_ptrs own what the two worlds merely point to. Members are destroyed in
// reverse order, so the hitch goes before its bodies, the bodies before their motion states and
// shapes, and the worlds last.
struct PlainBulletScene::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};
  btCollisionDispatcher trigDispatcher{&config};
  btDbvtBroadphase trigBroadphase;
  btCollisionWorld trig{&trigDispatcher, &trigBroadphase, &config};

  btTriangleMesh mesh;
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  btCollisionObject ground;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // triggers and mirrors
  // Ties an object in the trigger world to the solid body it follows. `local` is the part's pose
  // within that body: the child transform for a compound, identity for a single box.
  struct Mirror {
    btRigidBody* body;
    btCollisionObject* ghost;
    btTransform local;
  };
  std::vector<Mirror> mirrors;
  std::vector<btRigidBody*> cars;
  // `at` is where the ray starts, in the body's own frame. `point` and `normal` hold nothing
  // useful until a ray has hit, so read them only while `hit` is true.
  struct Wheel {
    btRigidBody* body;
    btVector3 at;
    float radius, spring;
    bool drives, steers;
    // This step's ray.
    bool hit = false;
    float fraction = 1;
    btVector3 point, normal;
  };
  std::vector<Wheel> wheels;
  std::unique_ptr<btGeneric6DofSpring2Constraint> hitch;
  double t = 0;
  size_t pairs = 0;

  // Bullet pairs two objects only if each one's mask accepts the other's group. Dynamic bodies
  // (group 1, mask 7) meet everything here; the ground (2) and the cars (4) accept group 1 alone,
  // so cars touch neither each other nor the ground. The shape stays owned by the caller's list.
  btRigidBody* body(btCollisionShape* shape, float mass, const btTransform& pose, bool kinematic) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    motions.push_back(std::make_unique<btDefaultMotionState>(pose));
    bodies.push_back(
        std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), shape, inertia)));
    btRigidBody* b = bodies.back().get();
    b->setSleepingThresholds(0.2f, 0.25f);
    if (kinematic) {
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Bullet stops reading a kinematic body's motion state once it sleeps, which would leave the
      // car standing.
      b->setActivationState(DISABLE_DEACTIVATION);
      dyn.addRigidBody(b, 4, 1);
    } else {
      dyn.addRigidBody(b, 1, 7);
    }
    return b;
  }
  btCollisionShape* box(btVector3 half) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    return shapes.back().get();
  }
  // Moving parts meet trigger volumes through their mirrors; with no volumes there is nothing
  // to meet, and the engine makes none either.
  bool mirrored = false;
  void mirror(btRigidBody* b, btCollisionShape* shape, const btTransform& local) {
    if (!mirrored) return;
    objects.push_back(std::make_unique<btCollisionObject>());
    btCollisionObject* g = objects.back().get();
    g->setCollisionShape(shape);
    g->setWorldTransform(b->getWorldTransform() * local);
    // The dispatcher skips a pair when both objects are inactive. Triggers are put to sleep, so
    // the mirror must stay awake for their overlaps to be computed.
    g->setActivationState(DISABLE_DEACTIVATION);
    trig.addCollisionObject(g, 4, 1);
    mirrors.push_back({b, g, local});
  }

  explicit Impl(int triggers) : mirrored(triggers > 0) {
    dyn.setGravity(btVector3(0, -9.81f, 0));
    dyn.setForceUpdateAllAabbs(false);
    trig.setForceUpdateAllAabbs(false);
    const float o = -kCells * kCell * 0.5f;
    for (int i = 0; i < kCells; ++i)
      for (int j = 0; j < kCells; ++j) {
        auto p = [&](int a, int b) {
          const float x = o + a * kCell, z = o + b * kCell;
          return btVector3(x, benchGroundHeight(x, z), z);
        };
        // Both triangles wind so that their normals point up: the first has edges towards +z and
        // then +x, and z cross x is +y.
        mesh.addTriangle(p(i, j), p(i, j + 1), p(i + 1, j));
        mesh.addTriangle(p(i + 1, j), p(i, j + 1), p(i + 1, j + 1));
      }
    // The tree is built here from the finished mesh, and the shape keeps a pointer to `mesh`, so
    // the triangles must be complete by now and outlive it.
    groundShape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
    ground.setCollisionShape(groundShape.get());
    // Asleep and without forced updates, the ground keeps the bounding box computed when it was
    // added, instead of having it recomputed each step.
    ground.setActivationState(ISLAND_SLEEPING);
    dyn.addCollisionObject(&ground, 2, 1);

    // Tractor and trailer: compound chassis, ray wheels, a hitch joint.
    auto* tc = new btCompoundShape();
    shapes.emplace_back(tc);
    // Bullet takes the body's origin as its centre of mass. This box's underside is at 0.4 - 0.35
    // = 0.05, so the mass centre lies just below the chassis, which helps against tipping.
    tc->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.4f, 0)), box({0.9f, 0.35f, 1.9f}));
    tc->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.3f, -0.6f)), box({0.7f, 0.55f, 0.7f}));
    btRigidBody* tractor = body(tc, 3000, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.8f, 0)), false);
    for (int i = 0; i < tc->getNumChildShapes(); ++i) mirror(tractor, tc->getChildShape(i), tc->getChildTransform(i));
    auto* rc = new btCompoundShape();
    shapes.emplace_back(rc);
    rc->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, -0.2f)), box({1.0f, 0.3f, 2.0f}));
    rc->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 2.2f)), box({0.1f, 0.1f, 0.4f}));
    btRigidBody* trailer = body(rc, 1500, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, -5.3f)), false);
    for (int i = 0; i < rc->getNumChildShapes(); ++i) mirror(trailer, rc->getChildShape(i), rc->getChildTransform(i));
    for (float x : {-1.0f, 1.0f}) {
      wheels.push_back({tractor, btVector3(x, 0, 1.4f), 0.5f, 60000, false, true});
      wheels.push_back({tractor, btVector3(x, 0, -1.2f), 0.7f, 60000, true, false});
      wheels.push_back({trailer, btVector3(x, 0, -0.8f), 0.5f, 40000, false, false});
    }
    // The two pivots meet at z = -2.3: the tractor stands at 0 with its pivot at -2.3, the trailer
    // at -5.3 with its pivot at +3.0.
    hitch = std::make_unique<btGeneric6DofSpring2Constraint>(*tractor, *trailer,
                                                             btTransform(btQuaternion::getIdentity(), btVector3(0, 0.1f, -2.3f)),
                                                             btTransform(btQuaternion::getIdentity(), btVector3(0, 0.1f, 3.0f)));
    // Equal lower and upper limits lock an axis, so the hitch point cannot slide; the angular
    // ranges below leave the trailer free to pitch, yaw and roll within them.
    hitch->setLinearLowerLimit(btVector3(0, 0, 0));
    hitch->setLinearUpperLimit(btVector3(0, 0, 0));
    hitch->setAngularLowerLimit(btVector3(-0.35f, -1.05f, -1.05f));
    hitch->setAngularUpperLimit(btVector3(1.2f, 1.05f, 1.05f));
    dyn.addConstraint(hitch.get(), true);

    btCollisionShape* bale = box({0.6f, 0.5f, 0.8f});
    // Rows of five, 2 m apart: bale 19 lands at x = 60 + 4 * 2 = 68, z = -30 + 3 * 2 = -24. The
    // undersides start at 0.05, the highest the ground can reach.
    for (int i = 0; i < 20; ++i) {
      btRigidBody* b = body(
          bale, 250, btTransform(btQuaternion::getIdentity(), btVector3(60.0f + (i % 5) * 2.0f, 0.55f, -30.0f + (i / 5) * 2.0f)),
          false);
      mirror(b, bale, btTransform::getIdentity());
    }
    btCollisionShape* car = box({0.9f, 0.7f, 2.0f});
    // All six start in the same place; the first step spreads them round the loop.
    for (int i = 0; i < 6; ++i) {
      cars.push_back(body(car, 0, btTransform(btQuaternion::getIdentity(), btVector3(30, 0.8f, 0)), true));
      mirror(cars.back(), car, btTransform::getIdentity());
    }
    btCollisionShape* zone = box({2, 1, 2});
    // The smallest square grid that holds them all: 100 triggers give side 10, and number 57 goes
    // to x = -95 + 7 * 10 = -25, z = -95 + 5 * 10 = -45. With no triggers the side is 0, but the
    // loop that divides by it does not run.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(triggers))));
    for (int i = 0; i < triggers; ++i) {
      objects.push_back(std::make_unique<btCollisionObject>());
      btCollisionObject* g = objects.back().get();
      g->setCollisionShape(zone);
      g->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(-95.0f + (i % side) * 10.0f, 1, -95.0f + (i / side) * 10.0f)));
      g->setCollisionFlags(g->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      g->setActivationState(ISLAND_SLEEPING);
      trig.addCollisionObject(g, 1, 4);
    }
  }

  // A wheel's ray sees solids only, and not its own body.
  struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* body)
        : ClosestRayResultCallback(from, to), own(body) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return proxy->m_clientObject != own && ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* own;
  };

  // Ray wheels as the engine's: all rays first, so each body's grounded wheels share its
  // weight; a spring and damper about the middle of the travel and a stop at its end; the
  // tyre cancels the contact's slide (gravity included) within its grip ellipse, the driven
  // wheels push below 6 m/s and the others roll against a little resistance.
  void stepWheels(float dt) {
    constexpr float kTravel = 0.3f, kDamper = 6000, kRolling = 0.005f;
    const btVector3 g = dyn.getGravity();
    const float weight = g.length();
    btRigidBody* tractor = bodies[0].get();
    // Applying a force does not wake a sleeping body, so a slow tractor is woken here or its drive
    // would stop for good.
    if (tractor->getLinearVelocity().length() < 6) tractor->activate(true);
    int grounded[2] = {0, 0};  // tractor, trailer
    for (Wheel& w : wheels) {
      w.hit = false;
      btRigidBody& b = *w.body;
      // A sleeping body keeps `hit` false and so gets no wheel forces below.
      if (!b.isActive()) continue;
      const btTransform& m = b.getWorldTransform();
      const btVector3 from = m * w.at, to = from - m.getBasis().getColumn(1) * (kTravel + w.radius);
      WheelRay ray(from, to, &b);
      dyn.rayTest(from, to, ray);
      if (!ray.hasHit()) continue;
      w.hit = true;
      w.fraction = ray.m_closestHitFraction;
      w.point = ray.m_hitPointWorld;
      w.normal = ray.m_hitNormalWorld;
      ++grounded[w.body == tractor ? 0 : 1];
    }
    for (Wheel& w : wheels) {
      if (!w.hit) continue;
      btRigidBody& b = *w.body;
      const btMatrix3x3& basis = b.getWorldTransform().getBasis();
      const btVector3 up = basis.getColumn(1);
      // Distance from the ray's start to the ground, less the radius: 0.3 is full droop, 0 the
      // stop, negative beyond it. A front wheel's ray is 0.8 m long, so a fraction of 0.8125 gives
      // 0.65 - 0.5 = 0.15, mid-travel.
      const float travel = (kTravel + w.radius) * w.fraction - w.radius;
      const btVector3 n = w.normal.normalized();
      const btVector3 rel = w.point - b.getCenterOfMassPosition();
      const btVector3 v = b.getVelocityInLocalPoint(rel);
      // The mass this wheel carries: 3000 / 4 = 750 kg with all tractor wheels down, 1500 kg with
      // two.
      const float share = 1.0f / b.getInvMass() / static_cast<float>(std::max(1, grounded[w.body == tractor ? 0 : 1]));
      const float rate = -v.dot(up);
      // At mid-travel and at rest this is just the static load, 750 * 9.81 = 7357.5 N; 0.05 m more
      // compression adds 60000 * 0.05 = 3000 N. A positive `rate` means the body is sinking.
      float force = share * weight + w.spring * (kTravel - travel - kTravel * 0.5f) + kDamper * rate;
      // Past the stop, `share * rate / dt` is the force that cancels the sinking speed within this
      // one step.
      if (travel < 0) force += 2 * w.spring * -travel + share * std::max(0.0f, rate) / dt;
      // The ground can push but not pull, and the upper bound keeps a deep hit from launching the
      // body.
      force = btClamped(force, 0.0f, share * (5 * weight + std::max(0.0f, rate) / dt));
      // The tractor's front wheels steer, so it drives in a circle as the engine's does.
      const btQuaternion turn(up, w.steers ? 0.3f : 0.0f);
      btVector3 fwd = quatRotate(turn, basis.getColumn(2));
      fwd = (fwd - n * fwd.dot(n)).normalized();
      const btVector3 side = n.cross(fwd).normalized();
      const float vLong = v.dot(fwd), vLat = v.dot(side);
      // The force that would bring sideways slip to zero in one step: 0.1 m/s on level ground asks
      // for 0.1 / 0.02 * 750 = 3750 N.
      float latF = -(vLat / dt + g.dot(side)) * share;
      const float drive = w.drives && b.getLinearVelocity().length() < 6 ? 4000.0f : 0.0f;
      const float rr = kRolling * force;
      // Clamping the stopping force to the resistance lets a nearly still wheel halt without being
      // pushed backwards.
      float longF = drive - btClamped(vLong * share / dt, -rr, rr);
      const float grip = std::max(1e-3f, force);
      // Grip equals the load in both directions. With 4000 N along, 9000 N across and 7357.5 N of
      // load, e is about 1.34 and both shrink by it, keeping the direction of the force.
      const float e = std::sqrt((longF / grip) * (longF / grip) + (latF / grip) * (latF / grip));
      if (e > 1) longF /= e, latF /= e;
      b.applyForce(n * force + fwd * longF + side * latF, rel);
    }
  }

  void step() {
    const float dt = 0.02f;
    t += dt;
    for (size_t i = 0; i < cars.size(); ++i) {
      // 8 m/s on a 30 m radius, a lap in about 23.6 s, with the cars about a sixth of a turn
      // apart.
      const double a = t * 8.0 / 30.0 + static_cast<double>(i) * 1.047;
      // A yaw of -a turns +z into (-sin a, 0, cos a), the direction of travel at that point of the
      // circle.
      btTransform p(btQuaternion(btVector3(0, 1, 0), static_cast<float>(-a)),
                    btVector3(static_cast<float>(30 * std::cos(a)), 0.8f, static_cast<float>(30 * std::sin(a))));
      // Bullet derives a kinematic body's velocity from the change in its motion state, so a car
      // pushes what it hits instead of appearing inside it.
      cars[i]->getMotionState()->setWorldTransform(p);
    }
    stepWheels(dt);
    // Zero substeps makes Bullet take exactly one step of `dt`, with no time carried over.
    dyn.stepSimulation(dt, 0, dt);
    for (Mirror& mi : mirrors)
      if (mi.body->isActive()) {
        mi.ghost->setWorldTransform(mi.body->getWorldTransform() * mi.local);
        // The trigger world is not asked to refresh its bounding boxes, so a moved mirror's box
        // must be updated before pairs are searched.
        trig.updateSingleAabb(mi.ghost);
      }
    trig.computeOverlappingPairs();
    trigDispatcher.dispatchAllCollisionPairs(trigBroadphase.getOverlappingPairCache(), trig.getDispatchInfo(), &trigDispatcher);
    pairs = 0;
    for (int i = 0; i < trigDispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = trigDispatcher.getManifoldByIndexInternal(i);
      for (int p = 0; p < m->getNumContacts(); ++p)
        if (m->getContactPoint(p).getDistance() < 0) {
          ++pairs;
          break;
        }
    }
  }

  ~Impl() {
    // The constraint goes before the bodies it links, and everything leaves its world before the
    // members are freed, since a world's destructor still visits the objects left in it.
    dyn.removeConstraint(hitch.get());
    for (auto& b : bodies) dyn.removeRigidBody(b.get());
    dyn.removeCollisionObject(&ground);
    for (auto& o : objects) trig.removeCollisionObject(o.get());
  }
};

PlainBulletScene::PlainBulletScene(int triggers) : impl_(std::make_unique<Impl>(triggers)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
PlainBulletScene::~PlainBulletScene() = default;
void PlainBulletScene::step() { impl_->step(); }
size_t PlainBulletScene::touchingTriggerPairs() const { return impl_->pairs; }

}  // namespace farm
