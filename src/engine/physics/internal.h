// Private to engine/physics: the Bullet side of the physics world. Nothing outside this
// folder includes it.
//
// Two Bullet worlds: the dynamics world holds solid colliders (bodies as compounds, or as
// their one part's shape when it sits on the mass frame; static colliders one object each);
// a plain collision world holds trigger volumes plus, once the level has one, a mirror per
// solid collider of a body (and, once a trigger rides on a body, per static solid). Mirrors
// sleep with their body.
// The step's work lives by seam: colliders.cpp places colliders, shapes.cpp builds their
// shapes, bodies.cpp the bodies, contacts.cpp the trigger and contact pairs and their
// events, queries.cpp the ray casts and overlaps, physics.cpp the world and its step.
// Triggers never enter the dynamics world, so they cost no solver time, never stop a wheel
// ray, and their overlaps come from contact manifolds (depth < 0), not bounding boxes.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics.h"

namespace farm {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Dynamics world groups.
enum : int { kGroupDynamic = 1, kGroupStatic = 2, kGroupKinematic = 4 };
// Trigger world groups: static trigger, trigger on a body, mirror of a body's solid,
// static solid.
enum : int { kTrigStatic = 1, kTrigBody = 2, kMirrorBody = 4, kMirrorStatic = 8 };

// A rider is a body's part that has moved within it: see ColRec::rider.
enum : int { kUserBody = 1, kUserCollider = 2, kUserRider = 3 };

struct BodyRec;

struct ColRec {
  Collider* collider = nullptr;
  uint64_t serial = 0;
  bool built = false;
  bool placed = false;  // in the world: a static solid, a trigger volume or a body's part
  BodyRec* body = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::vector<float> heights;
  std::unique_ptr<btCollisionObject> solid;              // static solid, in the dynamics world
  std::unique_ptr<btCollisionObject> ghost;              // in the trigger world
  btTransform shapeOffset = btTransform::getIdentity();  // shape frame in the collider's frame
  btTransform inBody = btTransform::getIdentity();       // shape frame in the body's mass frame
  int child = -1;                                        // index in the body's compound
  // A part moved within its body (a lift's carriage) meets the other bodies as a kinematic
  // body of its own that follows the part (poseRiders), so Bullet gives its contacts the
  // part's velocity: moved by pose alone, it only pushed a load back out of itself, behind.
  // The part stays in the compound for the scenery (its copy there skips other bodies), and
  // what its rider carries weighs on the body.
  std::unique_ptr<btRigidBody> rider;
  uint64_t stamp = 0;
  int layer = 0;
  Transform* watched = nullptr;  // a static's transform, watched for moves
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColRec*> solids;  // compound child order
  std::vector<ColRec*> triggers;
  std::vector<WheelCollider*> wheels;
  Vec3 com{0.0f};
  uint64_t stamp = 0;
  bool dirty = true;
  bool inWorld = false;
  bool placeholder = false;
  bool single = false;  // collides as its one part's shape, not the compound
  bool kinematicInWorld = false;
  int groundedWheels = 0;
  bool kinematicMoved = false;   // its transform moved since the last step
  bool listed = false;           // a watched transform of it was written
  bool activeInStep = true;      // awake when the last step began
  bool mirrorsAwake = true;      // its parts' ghosts take part in the trigger pass
  Transform* watched = nullptr;  // its object's transform
};

// Pose of a transform as a Bullet transform (scale dropped).
btTransform poseOf(const Transform& t);

// Bullet's compound pair filters (child of a compound against a whole object; two children).
bool riderCopyMeets(const btCollisionShape* other, const btCollisionShape* child);
bool riderCopiesMeet(const btCollisionShape* a, const btCollisionShape* b);

// What a ray saw, before it is turned into a RaycastHit.
struct RawHit {
  ColRec* rec = nullptr;
  float fraction = 1;
  btVector3 point, normal;
};

// Trigger-world pair filter: group masks, and never two parts of the same body.
struct TriggerPairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<ColRec*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<ColRec*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    return !(a && b && a->body && a->body == b->body);
  }
};

struct Physics::Impl {
  World* world = nullptr;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};

  btCollisionDispatcher trigDispatcher{&config};
  btDbvtBroadphase trigBroadphase;
  TriggerPairFilter trigFilter;
  btCollisionWorld trig{&trigDispatcher, &trigBroadphase, &config};

  btSphereShape placeholder{0.05f};

  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColRec>> cols;
  // Static colliders by their (watched) transform. Polling hundreds of trigger volumes
  // each step for moves by game code cost more than the rest of the engine's share; the
  // core lists the watched transforms that were written instead.
  struct StaticWatch {
    uint64_t stamp;
    ColRec* rec;
  };
  std::unordered_multimap<const Transform*, StaticWatch> statics;
  // Bodies by their own and their parts' (watched) transforms: only listed ones, and
  // dirty ones, are looked at in a step.
  std::unordered_multimap<const Transform*, BodyRec*> bodyWatch;
  std::vector<WheelCollider*> wheels;
  std::vector<CharacterJoint*> joints;
  uint64_t nextSerial = 1;
  int bodyTriggers = 0;    // placed trigger volumes on bodies
  int staticTriggers = 0;  // and elsewhere
  // Ghosts awake for one trigger pass (moved or new static ones, a body's gone to rest).
  std::vector<ColRec*> restless;
  std::vector<BodyRec*> resting;
  bool topologyDirty = false;
  long long steps = 0;
  float maxPenetration = 0;
  std::vector<ColRec*> riding;  // parts with a ColRec::rider

  // Pairs seen touching in the last step, sorted by serials.
  struct TriggerPair {
    uint64_t sa, sb;
    ColRec *a, *b;
    bool operator<(const TriggerPair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
    bool operator==(const TriggerPair& o) const { return sa == o.sa && sb == o.sb; }
  };
  struct RawPoint {
    btVector3 point, normalOnB;  // normal points from b towards a
    float distance;
  };
  // Points live in one pool per step (contactPoints), so a step allocates nothing.
  struct ContactPair : TriggerPair {
    uint32_t first = 0, count = 0;
    float deepest = 0;  // largest overlap of its points
    // A resting pair's points stay in its manifold, untouched since they were read; they are
    // read again only for an event (pointsOf).
    const btPersistentManifold* resting = nullptr;
    bool flipped = false;  // the manifold's first object is b
  };
  std::vector<TriggerPair> triggerPairs;
  std::vector<ContactPair> contactPairs;
  std::vector<TriggerPair> scratchTriggers;  // reused each step
  std::vector<ContactPair> scratchContacts;
  std::vector<RawPoint> contactPoints;  // of contactPairs
  std::vector<RawPoint> scratchPoints;
  std::vector<uint32_t> pointPair;  // pair index of each point as gathered
  size_t repeatHint = 0;            // where the next resting pair is likely to be
  std::vector<RawPoint> byPair;
  std::vector<BodyRec*> scratchBodies;

  Impl();
  // Components normally leave first (their destructors unregister); whatever is left only
  // has its Bullet side taken down.
  ~Impl();

  // ---------------------------------------------------------------- colliders

  ColRec& addCollider(Collider& c);

  void purgePairs(ColRec* r);

  // `alive` is false when the collider goes with its object at teardown: its transform
  // may already be gone, so it is not touched.
  void unplace(ColRec& r, bool alive = true);

  void removeCollider(ColRec& r, bool alive = true);

  // Shape in the collider's own frame (scale applied), or nullptr (logged) if unusable.
  bool buildShape(ColRec& r, bool onBody);

  BodyRec* owningBody(const Collider& c) const;

  std::unique_ptr<btCollisionObject> makeGhost(ColRec& r, int group, const btTransform& pose, bool sleeping);

  void place(ColRec& r);

  // Static solids matter to the trigger world only for volumes riding on bodies; until
  // the first of those the ground stays out of it (a mirror as big as the level would
  // meet every moving part there each step).
  void mirrorStatics();
  // Body parts need mirrors only for trigger volumes to meet: none are made until the first.
  void mirrorBodies();
  bool anyTriggers() const { return bodyTriggers + staticTriggers > 0; }
  void triggerPlaced();
  // Ghosts of resting things sleep: Bullet skips a pair of sleepers, whose manifold (and so
  // its answer) stands from the pass that last saw them.
  void wakeForOnePass(ColRec& r);
  void setMirrorsAwake(BodyRec& b, bool awake);
  void settleGhosts();

  // ---------------------------------------------------------------- bodies

  BodyRec& addBody(Rigidbody& rb);

  void watchBody(Transform* t, BodyRec* b);
  void unwatchBody(Transform* t, BodyRec* b, bool alive);

  // `alive` as for unplace.
  void removeBody(BodyRec& b, bool alive = true);

  void removeConstraintsOf(BodyRec& b);

  btTransform massFrame(const BodyRec& b) const;

  // Bounds, mass, centre of mass and world membership from the current parts.
  void rebuild(BodyRec& b);

  void applyGravity(BodyRec& b);

  // The part `c` of `b` moved within it: it rides from now on (ColRec::rider).
  void moveWithin(BodyRec& b, ColRec& c);
  void dropRider(ColRec& c);
  // Each step before the solver: riders where their parts are now.
  void poseRiders(float dt);
  // After the solver: the pushes riders took from their loads, handed to their bodies.
  void handOverRiderLoads();

  // Highest stamp between a part's object and its body's object (the body excluded).
  static uint64_t pathStamp(const ColRec& c);

  // The trigger world updates no bounds by itself (a pass over every trigger each step
  // would cost more than the overlaps): whoever moves a ghost updates its bounds.
  void updateGhosts(BodyRec& b);

  // ---------------------------------------------------------------- per step

  // Settles additions, removals and moves made by game code since the last step.
  // Destroyed colliders stay in the world until their object goes at the end of the frame;
  // their events are dropped at delivery. A collider moved under another body (or out from
  // under one) is found by its stamp and placed again in a second pass.
  void sync();

  void syncPass();

  void moveStatic(StaticWatch& sw);

  void writeBack();

  static bool restedThisStep(const btCollisionObject* o);

  // Copies the pair's entry and points from the last step, if it was touching then.
  bool repeatLastStep(ColRec* a, ColRec* b, const btPersistentManifold& m, std::vector<ContactPair>& out);
  // A pair's touching points as they were gathered, appended to `points`: its first and count.
  std::pair<uint32_t, uint32_t> pointsOf(const ContactPair& p, std::vector<RawPoint>& points) const;

  // The collider behind an object that is a single collider, else nullptr.
  static ColRec* wholeRecOf(const btCollisionObject* o);

  ColRec* recOf(const btCollisionObject* o, int index) const;

  void collectTriggers(std::vector<TriggerPair>& out);

  // Touching solid pairs sorted by serials, their points in `points` (each pair's run in
  // manifold order; a pair split over manifolds has its runs joined in sorted order).
  // Runs may leave gaps in the pool; only the pairs' ranges count.
  void collectContacts(std::vector<ContactPair>& out, std::vector<RawPoint>& points);

  // ---------------------------------------------------------------- events

  enum class Kind { TriggerEnter, TriggerStay, TriggerExit, ContactEnter, ContactStay, ContactExit };
  struct Side {
    Ref<Collider> collider;
    uint64_t serial;
    Ref<GameObject> bodyObject;  // null when the body's object is the collider's own
    Ref<Rigidbody> rigidbody;
  };
  struct Event {
    Kind kind;
    Side a, b;
    uint32_t first = 0, count = 0;  // points in contactPoints
  };

  static bool awake(const ColRec& r);

  static Side sideOf(ColRec& r);

  static bool stillIn(const Side& s);

  template <class Pair, class Make>
  static void diff(const std::vector<Pair>& prev, const std::vector<Pair>& cur, Make make) {
    size_t i = 0, j = 0;
    while (i < prev.size() || j < cur.size()) {
      if (j == cur.size() || (i < prev.size() && prev[i] < cur[j])) make(prev[i++], 2);
      else if (i == prev.size() || cur[j] < prev[i]) make(cur[j++], 0);
      else {
        make(cur[j], 1);
        ++i, ++j;
      }
    }
  }

  void deliverTo(GameObject& obj, const Event& e, const Side& self, const Side& other, bool selfIsA);

  void deliverSide(const Event& e, const Side& self, const Side& other, bool selfIsA);

  std::vector<Event> scratchEvents;  // one step's, kept for their capacity

  void dispatch(std::vector<Event>& events);

  void step(float dt);

  // ---------------------------------------------------------------- queries

  void rayBoth(const btVector3& from, const btVector3& to, uint32_t layers, bool triggers, std::vector<RawHit>* all,
               RawHit* best);

  std::vector<Collider*> overlap(btCollisionShape& shape, const btTransform& pose, uint32_t layers);
};

BodyRec* bodyRecOf(const Rigidbody& rb);

ColRec* colRecOf(const Collider& c);

// Closest solid hit for a wheel: skips triggers (they live elsewhere) and `exclude`.
bool castSolidRay(Physics::Impl& im, const btVector3& from, const btVector3& to, const btRigidBody* exclude, RawHit& out);
btDiscreteDynamicsWorld& dynamicsWorld(Physics::Impl& im);
// Settles colliders and bodies added, removed or moved since the last step.
void syncWorld(Physics::Impl& im);
World& worldOf(Physics::Impl& im);
inline Physics::Impl& implOf(const Component& c) { return Physics::of(c.world()).impl(); }

std::vector<WheelCollider*>& wheelsOf(Physics::Impl& im);
std::vector<CharacterJoint*>& jointsOf(Physics::Impl& im);
// Makes or remakes joints whose settings or bodies changed (after bodies are settled).
void syncJoints(Physics::Impl& im);

// Wheel and joint hooks (wheel.cpp, character.cpp).
void stepWheels(Physics::Impl& im, std::vector<BodyRec*>& bodies, float dt);
// A body of the joint left the world: the joint is gone with it.
void characterJointLost(CharacterJoint& j);

}  // namespace farm
