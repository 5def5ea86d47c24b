// Physics world: trigger and contact events, compounds, kinematic bodies, queries, poses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bench/proving_ground.h"
#include "engine/core/log.h"
#include "engine/vehicles/vehicles.h"
#include "physics/builders.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using test::EventRecorder;

// Runs small scenes through the physics world and checks what behaviours hear, what queries find
// and where bodies end up. Each test builds objects in one World, attaches recorders that all
// write to one shared log, runs frames and compares the log lines, such as "Zone: enter Ball",
// with what should have happened. Because the log is shared, its order also shows which side heard
// an event first. Recorders attached late miss earlier events, and several tests rely on that to
// start from a quiet log.
class PhysicsTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the world and log start empty every time.
  void SetUp() override { test::registerAllTypes(); }
  World w;
  std::vector<std::string> log;

  // The returned recorder lets a test set a callback or read the stored contacts. Stay events are
  // recorded only on request, so tests that compare the whole log aren't flooded by one line per
  // step.
  EventRecorder& record(GameObject& o, bool stays = false) {
    auto& r = o.addComponent<EventRecorder>();
    r.log = &log;
    r.stays = stays;
    return r;
  }
  // A ball sliding along x without gravity, so it passes straight through what is in its way.
  GameObject& glider(std::string name, Vec3 pos, Vec3 vel) {
    GameObject& o = w.createObject(std::move(name));
    o.transform().setPosition(pos);
    o.addComponent<SphereCollider>().setRadius(0.5f);
    auto& rb = o.addComponent<Rigidbody>();
    // Gravity has to be off before the frame below runs, or the ball would start to fall during
    // it.
    rb.setUseGravity(false);
    test::runFrames(w, 1);
    rb.setVelocity(vel);
    return o;
  }
  // Matches whole lines, so both the listener's name and the other object's name must be right.
  size_t count(const std::string& line) const { return static_cast<size_t>(std::count(log.begin(), log.end(), line)); }
};

// The ball's centre overlaps the zone from x = -1.5 to 1.5. It starts at -4 and covers about 10 m
// in the run, so it is well clear of the far side at the end.
TEST_F(PhysicsTest, PassThroughGivesEnterStaysExitInOrderOnBothSides) {
  GameObject& zone = test::makeTrigger(w, "Zone", {0, 0, 0}, {2, 2, 2});
  record(zone, true);
  GameObject& ball = glider("Ball", {-4, 0, 0}, {5, 0, 0});
  record(ball, true);
  test::runFrames(w, 120);

  // Both recorders write to the same log, so the zone's lines are picked out to check their order
  // without the ball's in between.
  std::vector<std::string> zoneSide;
  for (auto& l : log)
    if (l.rfind("Zone:", 0) == 0) zoneSide.push_back(l);
  // At least an enter, a stay and an exit are needed here; this also keeps the size minus 2 below
  // from wrapping around, as it is unsigned.
  ASSERT_GE(zoneSide.size(), 3u);
  EXPECT_EQ(zoneSide.front(), "Zone: enter Ball");
  EXPECT_EQ(zoneSide.back(), "Zone: exit Ball");
  for (size_t i = 1; i + 1 < zoneSide.size(); ++i) EXPECT_EQ(zoneSide[i], "Zone: stay Ball");
  // 3 m of overlap (2 m box + 1 m ball) at 5 m/s is 0.6 s, about 30 steps of stays.
  EXPECT_NEAR(static_cast<double>(zoneSide.size() - 2), 30.0, 3.0);
  EXPECT_EQ(count("Ball: enter Zone"), 1u);
  EXPECT_EQ(count("Ball: exit Zone"), 1u);
  // Both sides must hear the same number of stays, whatever the exact number of steps was.
  EXPECT_EQ(count("Ball: stay Zone"), zoneSide.size() - 2);
}

// An exit is reported for moving out of a volume, not for ceasing to exist inside it. Code that
// counts enters against exits therefore can't rely on an exit after a disable, deactivate or
// destroy.
TEST_F(PhysicsTest, LeavingTheWorldInsideAVolumeGivesNoExitAndReturningGivesAFreshEnter) {
  GameObject& zone = test::makeTrigger(w, "Zone", {0, 0, 0}, {4, 4, 4});
  record(zone);
  struct Case {
    const char* name;
    std::function<void(GameObject&)> leave, back;
  };
  // The two destroy cases pass nullptr as the way back, which makes an empty function that the
  // loop tests before calling.
  const std::vector<Case> cases = {
      {"disable collider", [](GameObject& o) { o.getComponent<Collider>()->setEnabled(false); },
       [](GameObject& o) { o.getComponent<Collider>()->setEnabled(true); }},
      {"deactivate object", [](GameObject& o) { o.setActive(false); }, [](GameObject& o) { o.setActive(true); }},
      {"destroy object", [&](GameObject& o) { w.destroy(o); }, nullptr},
      {"destroy collider", [&](GameObject& o) { w.destroy(*o.getComponent<Collider>()); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The zone and its recorder serve all the cases, so the lines of the previous case have to go.
    log.clear();
    GameObject& ball = glider("Ball", {0, 0, 0}, {0, 0, 0});
    test::runFrames(w, 3);
    ASSERT_EQ(count("Zone: enter Ball"), 1u);
    c.leave(ball);
    test::runFrames(w, 10);
    EXPECT_EQ(count("Zone: exit Ball"), 0u);
    if (c.back) {
      c.back(ball);
      test::runFrames(w, 3);
      // Two, because the log still holds the enter from before the ball left; only one is new.
      EXPECT_EQ(count("Zone: enter Ball"), 2u);
      // Clears the ball away so that the next case's ball, which has the same name, is alone in
      // the zone.
      w.destroy(ball);
      test::runFrames(w, 1);
    }
  }
}

// The three parts share one x and so reach the volume together. If the world reported each
// collider, or went on using the removed volume, the hitch would be counted up to three times.
TEST_F(PhysicsTest, VolumeRemovedByItsFirstCallbackReportsOnce) {
  // A body of three colliders; its callback removes the volume it entered.
  GameObject& zone = test::makeTrigger(w, "Hitch", {0, 0, 0}, {3, 3, 3});
  zone.setTag("Trailer");
  GameObject& car = w.createObject("Car");
  car.transform().setPosition({-5, 0, 0});
  auto& rb = car.addComponent<Rigidbody>();
  rb.setUseGravity(false);
  for (int i = 0; i < 3; ++i) {
    GameObject& part = w.createObject("Part" + std::to_string(i), &car.transform());
    // Gives z offsets of -0.8, 0 and 0.8. With parts 0.7 wide the row spans 2.3 m, which fits
    // within the 3 m volume.
    part.transform().setLocalPosition({0, 0, static_cast<float>(i - 1) * 0.8f});
    part.addComponent<BoxCollider>().setSize({0.7f, 0.7f, 0.7f});
  }
  EventRecorder& rec = record(car);
  int hitches = 0;
  rec.onEnter = [&](Collider& other) {
    if (!other.gameObject().compareTag("Trailer")) return;
    ++hitches;
    // Destroys only the collider, from inside the event it caused; the Hitch object itself stays.
    w.destroy(*other.gameObject().getComponent<BoxCollider>());
  };
  test::runFrames(w, 1);
  rb.setVelocity({5, 0, 0});
  test::runFrames(w, 90);
  EXPECT_EQ(hitches, 1);
  EXPECT_EQ(count("Car: enter Hitch"), 1u);
}

// Two child boxes share the parent's rigidbody. Contacts reach the body's behaviours as one
// compound, yet each point must still tell which child touched, since game code can tell parts
// apart by tag.
TEST_F(PhysicsTest, CompoundContactPointsNameEachChildColliderWithItsTag) {
  GameObject& ground = test::makeGround(w);
  GameObject& body = w.createObject("Body");
  body.transform().setPosition({0, 0.5f, 0});
  body.addComponent<Rigidbody>().setMass(10);
  GameObject& left = w.createObject("Left", &body.transform());
  left.setTag("Box");
  left.transform().setLocalPosition({-1, 0, 0});
  left.addComponent<BoxCollider>().setSize({1, 1, 1});
  GameObject& right = w.createObject("Right", &body.transform());
  right.setTag("Wheel");
  right.transform().setLocalPosition({1, 0, 0});
  right.addComponent<BoxCollider>().setSize({1, 1, 1});
  EventRecorder& rec = record(body, true);
  EventRecorder& leftRec = record(left);
  record(ground);
  test::runFrames(w, 30);

  // A set, because the same points are reported again on each step that the body rests.
  std::set<std::string> seen;
  for (const Collision& c : rec.contacts) {
    EXPECT_EQ(c.gameObject, &ground);
    for (const ContactPoint& p : c.contacts) {
      EXPECT_EQ(p.otherCollider, ground.getComponent<Collider>());
      seen.insert(p.thisCollider->gameObject().tag());
      EXPECT_GT(p.normal.y, 0.9f);  // from the ground towards the body
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Box", "Wheel"}));
  // The child's own behaviours hear only about the child collider.
  ASSERT_FALSE(leftRec.contacts.empty());
  for (const ContactPoint& p : leftRec.contacts.front().contacts) EXPECT_EQ(p.thisCollider, left.getComponent<Collider>());
  // The ground hears one enter per child collider, under the child's name and not the body's.
  EXPECT_EQ(count("Ground: contact-enter Left"), 1u);
  EXPECT_EQ(count("Ground: contact-enter Right"), 1u);
}

// The wall and the zone fill the same space, so the car passes through both at once and any
// difference in events comes from one being a trigger and the other solid.
TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformReportsTriggersButNoStaticContacts) {
  GameObject& wall = w.createObject("Wall");
  wall.transform().setPosition({3, 0, 0});
  wall.addComponent<BoxCollider>().setSize({1, 4, 4});
  GameObject& zone = test::makeTrigger(w, "Zone", {3, 0, 0}, {1, 4, 4});
  GameObject& car = test::makeBox(w, "Car", {0, 0, 0}, Vec3(1.0f), 1, true);
  record(car);
  record(wall);
  record(zone);
  for (int i = 0; i < 60; ++i) {
    car.transform().setPosition({i * 0.1f, 0, 0});
    test::runFrames(w, 1);
  }
  // The last pass of the loop has i = 59, which puts the car at 5.9.
  EXPECT_NEAR(car.transform().position().x, 5.9f, 1e-4f);  // nothing stopped it
  EXPECT_EQ(count("Car: enter Zone"), 1u);
  EXPECT_EQ(count("Zone: enter Car"), 1u);
  EXPECT_EQ(count("Car: exit Zone"), 1u);
  for (auto& l : log) EXPECT_EQ(l.find("contact"), std::string::npos) << l;
}

// The faces start 0.5 m apart and the pusher moves 0.05 m a frame, so they meet after about 10
// frames. The pusher ends at 2.95, and the crate must have been shoved ahead of it, past 3.
TEST_F(PhysicsTest, KinematicBodyPushesDynamicOneAndBothHearTheContact) {
  test::makeGround(w);
  GameObject& pusher = test::makeBox(w, "Pusher", {0, 0.5f, 0}, Vec3(1.0f), 1, true);
  GameObject& crate = test::makeBox(w, "Crate", {1.5f, 0.5f, 0}, Vec3(1.0f), 1);
  record(pusher);
  record(crate);
  for (int i = 0; i < 60; ++i) {
    pusher.transform().setPosition({i * 0.05f, 0.5f, 0});
    test::runFrames(w, 1);
  }
  EXPECT_GT(crate.transform().position().x, 3.0f);
  EXPECT_EQ(count("Pusher: contact-enter Crate"), 1u);
  EXPECT_EQ(count("Crate: contact-enter Pusher"), 1u);
}

// No frame is run in this test, so the queries have to pick up new colliders, switched-off
// colliders and layer changes by themselves, without waiting for a step.
TEST_F(PhysicsTest, RaycastHitsTriggersSkipsDisabledCollidersAndHonoursLayers) {
  Physics& ph = Physics::of(w);
  GameObject& near = test::makeTrigger(w, "NearZone", {0, 0, 3}, {1, 1, 1});
  GameObject& mid = w.createObject("Mid");
  mid.transform().setPosition({0, 0, 6});
  mid.addComponent<BoxCollider>();
  GameObject& far = test::makeBox(w, "Far", {0, 0, 9});
  far.getComponent<Rigidbody>()->setUseGravity(false);

  RaycastHit hit;
  ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), &near);
  // The zone is centred at z = 3 and 1 m deep, so its front face is at 2.5.
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

  // The final false leaves triggers out, so the ray passes through NearZone to the first solid
  // box.
  ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kDefaultRaycastMask, false));
  EXPECT_EQ(&hit.collider->gameObject(), &mid);

  near.getComponent<Collider>()->setEnabled(false);
  mid.getComponent<Collider>()->setEnabled(false);
  ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), &far);
  EXPECT_EQ(hit.rigidbody(), far.getComponent<Rigidbody>());
  // Far lies beyond the 8 m range. The message is built only if the check fails, that is when the
  // ray did hit something and the collider is there to name.
  EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 8.0f)) << hit.collider->gameObject().name() << " " << hit.distance;

  far.setLayer(kIgnoreRaycastLayer);
  EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit));
  // The default mask leaves out the ignore-ray-casts layer; a mask with all bits set finds the box
  // again.
  EXPECT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~0u));

  near.getComponent<Collider>()->setEnabled(true);
  mid.getComponent<Collider>()->setEnabled(true);
  // Results must come nearest first. Far is still on the ignored layer, so this call and the
  // sphere below need the full mask to see it.
  auto all = ph.raycastAll({0, 0, 0}, {0, 0, 1}, 100, ~0u);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(&all[0].collider->gameObject(), &near);
  EXPECT_EQ(&all[1].collider->gameObject(), &mid);
  EXPECT_EQ(&all[2].collider->gameObject(), &far);

  // The sphere reaches from z = 2.8 to 9.2, past the centres of NearZone at 3 and Far at 9.
  auto over = ph.overlapSphere({0, 0, 6}, 3.2f, ~0u);
  ASSERT_EQ(over.size(), 3u);
  auto box = ph.overlapBox({0, 0, 6}, {0.2f, 0.2f, 0.2f});
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(&box[0]->gameObject(), &mid);
}

TEST_F(PhysicsTest, CentreOfMassChangeKeepsThePoseAndChangesHowTheBodyTips) {
  test::makeGround(w);
  GameObject& plank = test::makeBox(w, "Plank", {0, 0.25f, 0}, {4, 0.5f, 1}, 10);
  Rigidbody& rb = *plank.getComponent<Rigidbody>();
  // Lets the plank settle first, so that any movement seen later comes from the new centre of
  // mass.
  test::runFrames(w, 30);
  const Vec3 before = plank.transform().position();
  const Quat rotBefore = plank.transform().rotation();
  // The offset is in the body's own space. At 1.5 m along a plank with a half-length of 2 m, the
  // centre is still above the supported part, so the plank shouldn't tip.
  rb.setCenterOfMass({1.5f, -0.2f, 0});
  EXPECT_EQ(plank.transform().position(), before);
  test::runFrames(w, 1);
  EXPECT_NEAR(glm::distance(plank.transform().position(), before), 0.0f, 1e-3f);
  // The dot product of two unit quaternions is 1 when the rotations are equal.
  EXPECT_NEAR(glm::dot(plank.transform().rotation(), rotBefore), 1.0f, 1e-5f);
  // Adding the local offset straight to the world position works only because the plank is
  // unrotated.
  EXPECT_NEAR(glm::distance(rb.worldCenterOfMass(), before + Vec3(1.5f, -0.2f, 0)), 0.0f, 1e-3f);
}

TEST_F(PhysicsTest, WritingADynamicBodysTransformTeleportsItKeepingItsVelocity) {
  GameObject& ball = glider("Ball", {0, 0, 0}, {3, 0, 0});
  test::runFrames(w, 5);
  ball.transform().setPositionAndRotation({10, 5, 0}, eulerDegrees(0, 90, 0));
  test::runFrames(w, 1);
  const Vec3 p = ball.transform().position();
  EXPECT_NEAR(p.y, 5.0f, 1e-4f);
  // The ball must already have moved on from the new place. At 3 m/s a step of 0.02 s adds 0.06 m,
  // well inside the 0.2 m allowed.
  EXPECT_GT(p.x, 10.0f);
  EXPECT_LT(p.x, 10.2f);
  // The body was turned by 90 degrees, so a velocity that turned with it would have lost its x
  // part.
  EXPECT_NEAR(ball.getComponent<Rigidbody>()->velocity().x, 3.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicSwitchedToDynamicFallsAndBackFollowsItsTransform) {
  test::makeGround(w);
  GameObject& crate = test::makeBox(w, "Crate", {0, 5, 0}, Vec3(1.0f), 1, true);
  test::runFrames(w, 30);
  // While kinematic, the crate hangs at its height and gravity has no effect.
  EXPECT_NEAR(crate.transform().position().y, 5.0f, 1e-5f);
  crate.getComponent<Rigidbody>()->setKinematic(false);
  test::runFrames(w, 120);
  // Resting on the ground, a 1 m crate has its centre at 0.5.
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
  crate.getComponent<Rigidbody>()->setKinematic(true);
  crate.transform().setPosition({2, 3, 0});
  test::runFrames(w, 30);
  // Kinematic again, it stays where its transform was written and doesn't resume falling.
  EXPECT_NEAR(crate.transform().position().y, 3.0f, 1e-5f);
}

// The bales are stacked with 1 cm gaps, at heights 0.5, 1.51, 2.52 and so on, so they drop
// slightly and have to settle before they can sleep.
TEST_F(PhysicsTest, RestingBodiesFallAsleep) {
  test::makeGround(w);
  std::vector<Rigidbody*> bales;
  for (int i = 0; i < 5; ++i)
    bales.push_back(test::makeBox(w, "Bale", {0, 0.5f + i * 1.01f, 0}, Vec3(1.0f), 50).getComponent<Rigidbody>());
  test::runFrames(w, 400);
  for (Rigidbody* b : bales) EXPECT_TRUE(b->isSleeping());

  // Asleep, the bottom bale stays in touch with the ground quietly; woken, it reports the
  // same contact again, points and all.
  GameObject& bottom = bales[0]->gameObject();
  // Attached only once the stack is asleep, so the landing isn't in the log.
  EventRecorder& rec = record(bottom, true);
  test::runFrames(w, 30);
  EXPECT_TRUE(log.empty());
  bales[0]->wakeUp();
  test::runFrames(w, 1);
  ASSERT_FALSE(log.empty());
  // A stay and not an enter: the contact lasted through the sleep, although this recorder never
  // heard it begin.
  EXPECT_EQ(log[0], "Bale: contact-stay Ground");
  ASSERT_FALSE(rec.contacts.empty());
  ASSERT_FALSE(rec.contacts[0].contacts.empty());
  EXPECT_NEAR(rec.contacts[0].contacts[0].point.y, 0.0f, 0.02f);
}

// Knocked awake inside a step, a sleeper's resting contact is heard again with its points,
// though the step did not look at that pair again.
TEST_F(PhysicsTest, ASleeperKnockedAwakeReportsItsRestingContactWithItsPoints) {
  test::makeGround(w);
  Rigidbody& bale = *test::makeBox(w, "Bale", {0, 0.5f, 0}, Vec3(1.0f), 50).getComponent<Rigidbody>();
  // Frames of 0.02 s give one physics step each, so the loop below can stop at the very step in
  // which the contact is heard again.
  test::runFrames(w, 300, 0.02);
  ASSERT_TRUE(bale.isSleeping());
  EventRecorder& rec = record(bale.gameObject(), true);
  // The bale's top is at 1 and the drop's underside at 1.35. At 6 m/s the 0.35 m gap closes in
  // about three steps, well within the loop's limit of 20.
  test::makeBox(w, "Drop", {0, 1.6f, 0}, Vec3(0.5f), 20).getComponent<Rigidbody>()->setVelocity({0, -6, 0});
  for (int i = 0; i < 20 && count("Bale: contact-stay Ground") == 0; ++i) test::runFrames(w, 1, 0.02);
  ASSERT_EQ(count("Bale: contact-stay Ground"), 1u);
  // The blow from Drop may be recorded as well, so the ground's contact is looked up by name.
  const auto ground =
      std::find_if(rec.contacts.begin(), rec.contacts.end(), [](const Collision& c) { return c.gameObject->name() == "Ground"; });
  ASSERT_NE(ground, rec.contacts.end());
  ASSERT_FALSE(ground->contacts.empty());
  for (const auto& p : ground->contacts) {
    EXPECT_NEAR(p.point.y, 0.0f, 0.02f);
    EXPECT_GT(p.normal.y, 0.9f);  // from the ground towards the bale
  }
}

// A sleeping body's mirror rests too, so nothing recomputes its pairs with volumes that rest:
// volumes that come or move around it must still be met, and a stay still heard each step.
TEST_F(PhysicsTest, ASleepingBodyMeetsVolumesMadeAndMovedAroundIt) {
  auto step = [&](int n) { test::runFrames(w, n, 0.02); };  // a physics step a frame
  test::makeGround(w);
  Rigidbody& bale = *test::makeBox(w, "Bale", {0, 0.5f, 0}, Vec3(1.0f), 50).getComponent<Rigidbody>();
  step(300);
  ASSERT_TRUE(bale.isSleeping());
  record(bale.gameObject(), true);

  // The level's first volume, made around the sleeper.
  GameObject& zone = test::makeTrigger(w, "Zone", {0, 0.5f, 0}, Vec3(3.0f));
  record(zone, true);
  step(1);
  // The whole log is compared: one line for each side, the body's first, and no stay in the step
  // of the enter.
  EXPECT_EQ(log, (std::vector<std::string>{"Bale: enter Zone", "Zone: enter Bale"}));
  log.clear();
  step(3);
  EXPECT_EQ(count("Zone: stay Bale"), 3u);
  EXPECT_EQ(count("Bale: stay Zone"), 3u);

  log.clear();
  // Only the volume moves here. The exit has to come from that move, as the sleeping bale does
  // nothing.
  zone.transform().setPosition({10, 0.5f, 0});
  step(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Bale: exit Zone", "Zone: exit Bale"}));
  log.clear();
  // Half a metre off centre, the 3 m zone still covers the bale.
  zone.transform().setPosition({0.5f, 0.5f, 0});
  step(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Bale: enter Zone", "Zone: enter Bale"}));

  // A second volume, once the first has made the mirrors.
  log.clear();
  test::makeTrigger(w, "Gate", {0, 1, 0}, Vec3(1.0f));
  // The first step gives the Gate's enter and the second its stay, while the Zone, already
  // overlapping, gives a stay in both.
  step(2);
  EXPECT_EQ(count("Bale: enter Gate"), 1u);
  EXPECT_EQ(count("Bale: stay Gate"), 1u);
  EXPECT_EQ(count("Bale: stay Zone"), 2u);
  // Meeting volumes must not wake the body.
  EXPECT_TRUE(bale.isSleeping());
}

// Folds the exact bits of each root object's position and rotation into one number. Children
// aren't included, and the order of the root objects matters. Since bits are compared, even 0 and
// -0 count as different.
uint64_t hashPoses(World& w) {
  uint64_t h = 1469598103934665603ull;
  for (GameObject* root : w.rootObjects()) {
    const Vec3 p = root->transform().position();
    const Quat q = root->transform().rotation();
    // Seven floats in an array have no padding between them, so each byte hashed has a defined
    // value.
    float v[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, v, sizeof v);
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

// Colliders and bodies are not polled: the world hears of the transforms game code wrote.
TEST_F(PhysicsTest, CollidersFollowMovesOfThemselvesAndTheirAncestors) {
  GameObject& car = test::makeBox(w, "Car", {0, 0, 0}, Vec3(1.0f), 1, true);
  record(car);
  GameObject& holder = w.createObject("Holder");
  holder.transform().setPosition({-10, 0, 0});
  GameObject& zone = test::makeTrigger(w, "Zone", {-10, 0, 0}, Vec3(2.0f));
  // Reparenting keeps the zone's world position, so its local offset becomes zero and moving the
  // holder to the origin lands the zone on the car.
  zone.transform().setParent(&holder.transform());
  GameObject& rack = w.createObject("Rack");
  GameObject& shelf = w.createObject("Shelf", &rack.transform());
  shelf.addComponent<BoxCollider>().setSize({2, 0.2f, 2});
  test::runFrames(w, 3);
  ASSERT_TRUE(log.empty());

  holder.transform().setPosition({0, 0, 0});  // the parent moves the volume onto the car
  test::runFrames(w, 1);
  EXPECT_EQ(log, std::vector<std::string>{"Car: enter Zone"});

  // Moved while time stands still: the first step after picks it up.
  w.time().setTimeScale(0);
  zone.transform().setLocalPosition({0, 20, 0});
  test::runFrames(w, 3);
  w.time().setTimeScale(1);
  test::runFrames(w, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"Car: enter Zone", "Car: exit Zone"}));

  // Queries see a move made since the last step.
  rack.transform().setPosition({30, 2, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::of(w).raycast({30, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), &shelf);
  EXPECT_NEAR(hit.point.y, 2.1f, 1e-4f);

  // A body carried by a moved object.
  GameObject& dolly = w.createObject("Dolly");
  GameObject& cart = test::makeBox(w, "Cart", {50, 0.5f, 0}, Vec3(1.0f), 1, true);
  cart.transform().setParent(&dolly.transform());
  test::runFrames(w, 1);
  // The cart stays at x = 50 when parented to the dolly at the origin, so moving the dolly by 10
  // carries it to 60, where the ray looks for it.
  dolly.transform().setPosition({10, 0, 0});
  test::runFrames(w, 1);
  ASSERT_TRUE(Physics::of(w).raycast({60, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), &cart);
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

  // A moved volume destroyed in the same frame leaves nothing behind.
  holder.transform().setPosition({0, 5, 0});
  w.destroy(holder);
  test::runFrames(w, 2);
  // The two lines are the enter and exit from before; nothing was added.
  EXPECT_EQ(log.size(), 2u);
}

// Static surfaces join the trigger world only once a volume rides on a body.
TEST_F(PhysicsTest, VolumesOnBodiesMeetStaticSurfacesMadeBeforeAndAfterThem) {
  w.createObject("Wall").addComponent<BoxCollider>();
  test::runFrames(w, 2);
  GameObject& lift = test::makeBox(w, "Lift", {0, 10, 0}, Vec3(1.0f), 1, true);
  GameObject& fork = test::makeTrigger(w, "Fork", {0, 10, 0}, Vec3(1.0f));
  fork.transform().setParent(&lift.transform());
  // The fork sits exactly inside Lift's own box all the time, yet the logs below never name Lift:
  // a volume doesn't report the body that carries it.
  record(fork);
  test::runFrames(w, 2);
  // Brings the fork down from y = 10 into the wall at the origin, which was there before any
  // volume rode on a body.
  lift.transform().setPosition({0, 0.5f, 0});
  test::runFrames(w, 1);
  EXPECT_EQ(log, std::vector<std::string>{"Fork: enter Wall"});
  // Made while the fork is already in place, so the new surface has to be met without the fork
  // moving.
  GameObject& post = w.createObject("Post");
  post.transform().setPosition({0, 0.5f, 0});
  post.addComponent<BoxCollider>();
  test::runFrames(w, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"Fork: enter Wall", "Fork: enter Post"}));
}

TEST_F(PhysicsTest, BehavioursAddedOrDestroyedLaterStartOrStopHearing) {
  GameObject& car = test::makeBox(w, "Car", {0, 0, 0}, Vec3(1.0f), 1, true);
  GameObject& zone = test::makeTrigger(w, "Zone", {0, 0, 0}, Vec3(2.0f));
  test::runFrames(w, 3);  // events already flow, with no one on the zone to hear them
  EventRecorder& late = record(zone, true);
  test::runFrames(w, 1);
  // The overlap is older than the recorder, so what it hears first is a stay.
  EXPECT_EQ(log, std::vector<std::string>{"Zone: stay Car"});
  w.destroy(late);  // hears nothing more, though it stays on the object until the frame ends
  test::runFrames(w, 1);
  record(car, true);
  test::runFrames(w, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone: stay Car", "Car: stay Zone", "Car: stay Zone"}));
}

// Runs the same busy scene twice in separate worlds and demands equal bits, with no tolerance.
// Anything that varies between runs, such as an order based on addresses or an uninitialised
// value, could make it fail.
TEST_F(PhysicsTest, SameInputsGiveBitIdenticalPoses) {
  auto run = [] {
    World world;
    test::makeGround(world);
    // Bales 1.2 m long at 0.7 m spacing would overlap sideways, but each is 0.9 m higher than the
    // last and only 0.8 m tall, so none start inside another. For example, i = 7 gives x = 1.4, y
    // = 7.3, z = 0.3.
    for (int i = 0; i < 20; ++i)
      test::makeBox(world, "Bale",
                    {static_cast<float>(i % 5) * 0.7f, 1.0f + static_cast<float>(i) * 0.9f, static_cast<float>(i / 5) * 0.3f},
                    {1.2f, 0.8f, 0.8f}, 30);
    GameObject& car = test::makeBox(world, "Car", {-6, 1, 0}, Vec3(1.0f), 1, true);
    BuiltVehicle tractor = buildTractor(world, {0, 0.1f, 20}, 0, true);
    tractor.root->getComponent<VehicleStandardInput>()->Racepressed();
    for (int f = 0; f < 240; ++f) {
      // Drives the kinematic car from x = -6 to 5.95, through the falling bales, so that pushes
      // are part of the comparison.
      car.transform().setPosition({-6 + f * 0.05f, 0.5f, 0});
      // Full steering from frame 121 on, so both straight driving and turning are covered.
      tractor.controller->steerInput = f > 120 ? 1.0f : 0.0f;
      world.runFrame(test::kFrame);
    }
    return hashPoses(world);
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace farm
