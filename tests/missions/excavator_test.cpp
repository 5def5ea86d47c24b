// The excavator's behaviours on small fixtures. Drag bars: a canvas with one bar turning one
// part, worked by the drivers' finger (drag_bar.h) on the touch path, so the real pointer
// events reach `Scroller`. Bucket: the test mission scene with a kinematic excavator whose
// bucket trigger is moved into heaps and a bed, so the real trigger events reach `Scoob`.
#include <gtest/gtest.h>

#include "drivers/drag_bar.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/cameras/cameras.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "level/mission_world.h"
#include "missions/excavator.h"
#include "physics/builders.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

using drivers::BarHand;
using game::Scoob;
using game::Scroller;

// Two rigs carry the tests. BarRig joins a scrollbar to the part it turns; a test slides or lifts
// the finger, then reads the movement, angle and sound that follow. Site wires a bucket to a
// GameManager, and visit() carries the excavator into a heap or the bed and back, so that loads,
// the bed's display and the outcome of the last emptying can be read from the scene. Input takes
// effect in the frames after it, so drag(), lift() and visit() run those frames themselves.
struct BarRig {
  test::UiWorld u{800, 480, PlatformCode::Android};
  GameObject* panel;
  GameObject* part;
  ui::Scrollbar* bar;
  Scroller* scroller;
  BarHand finger;

  explicit BarRig(bool isBody = false, float speed = 30, int lo = -20, int hi = 40) {
    Audio::of(u.world);
    // Needed for the test that loads "Sounds/Crane" from these resources and compares it with the
    // playing clip.
    registerAssetResources(u.world.resources());
    GameObject& canvas = u.canvas();
    panel = &u.element(canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {800, 480});
    GameObject& b = u.element(*panel, "Bar", {0.5f, 0.5f}, {0, 0}, {60, 300});
    bar = &b.addComponent<ui::Scrollbar>();
    bar->direction = ui::Scrollbar::Direction::TopToBottom;
    bar->size = 0.25f;
    bar->setValue(0.5f);
    part = &u.world.createObject("Part");
    part->addComponent<AudioSource>().playOnAwake = false;
    scroller = &b.addComponent<Scroller>();
    scroller->objecttorotate = Ref<Transform>(&part->transform());
    scroller->isBody = isBody;
    scroller->speed = speed;
    scroller->minRotation = lo;
    scroller->maxRotation = hi;
    u.frame();
  }
  // Slides the finger to `v` (pressing first if it is up) and runs the frame that sees it.
  void drag(float v) {
    // A press and a move take a frame each, so the first drag runs two frames and later ones run
    // one. Tests that measure turning therefore read the angle after the drag, not before it.
    if (!finger.holding()) {
      finger.dragTo(u.world, "Canvas/Panel/Bar", v);
      u.frame();
    }
    finger.dragTo(u.world, "Canvas/Panel/Bar", v);
    u.frame();
  }
  void lift() {
    finger.release(u.world);
    u.frame();
  }
  // Reads the scroller's own running angle, because the body may pass a full circle and the tests
  // compare values such as 450 and -360. The body turns about y, other parts about x.
  float angle() const { return scroller->isBody ? scroller->currentEular.y : scroller->currentEular.x; }
  AudioSource& source() const { return *part->getComponent<AudioSource>(); }
};

TEST(Scroller, DragValuesSetTheTurningAndTheEndFlags) {
  struct Row {
    float value;
    int movement;
    bool up, down;  // flags afterwards (they stay set)
  };
  // Held throughout: exactly 0.5 keeps the way it was turning.
  const std::vector<Row> rows = {{0.7f, 1, false, false}, {0.97f, 1, false, true}, {0.5f, 1, false, true},
                                 {0.3f, 2, false, true},  {0.5f, 2, false, true},  {0.04f, 2, true, true}};
  // One rig serves the whole table, so each row starts from the state the row before left. The
  // order matters: 0.5 is tried once after 0.97, where it keeps 1, and once after 0.3, where it
  // keeps 2.
  BarRig r;
  for (const Row& row : rows) {
    SCOPED_TRACE("value " + std::to_string(row.value));
    r.drag(row.value);
    EXPECT_NEAR(r.bar->value(), row.value, 0.01f);
    EXPECT_EQ(r.scroller->movement, row.movement);
    EXPECT_EQ(r.scroller->isUpclicked, row.up);
    EXPECT_EQ(r.scroller->isDownclicked, row.down);
  }
}

TEST(Scroller, TurnsBySpeedTimesFrameTimeWithinTheLimitsAndStopsAtRelease) {
  BarRig r(false, 30, -20, 40);
  r.drag(0.9f);  // the drag frame turns too
  ASSERT_EQ(r.scroller->movement, 1);
  const float before = r.angle();
  // At 30 degrees a second, 30 frames of a sixtieth of a second give 15 degrees, still short of
  // the limit of 40.
  r.u.frame(30);
  EXPECT_NEAR(r.angle() - before, 30 * 30 * test::kFrame, 1e-3);
  EXPECT_NEAR(r.part->transform().localEulerAngles().x, r.angle(), 1e-3);
  // Two more seconds would add 60 degrees, so the angle must run into the limit.
  r.u.frame(120);
  EXPECT_FLOAT_EQ(r.angle(), 40);  // clamped at the upper limit
  r.drag(0.1f);
  // Five seconds are worth 150 degrees, more than the 60 between the limits, so the part surely
  // reaches the other end.
  r.u.frame(300);
  EXPECT_FLOAT_EQ(r.angle(), -20);  // and the lower
  EXPECT_TRUE(r.source().isPlaying());
  EXPECT_EQ(r.source().clip, r.u.world.resources().load<AudioClip>("Sounds/Crane"));
  EXPECT_TRUE(r.source().loop);

  // Both values lie below the middle, so the way stays downwards and the part rests at its limit
  // when the finger lifts.
  r.drag(0.2f);
  r.drag(0.3f);
  const float held = r.angle();
  r.lift();
  EXPECT_EQ(r.scroller->movement, 0);
  EXPECT_FALSE(r.source().isPlaying());
  EXPECT_EQ(r.source().clip, nullptr);
  const float atRelease = r.angle();
  // One-sided on purpose: with the bar below the middle, a last bit of turning could only lower
  // the angle.
  EXPECT_LT(atRelease, held + 1e-3f);
  // The part stays; the bar glides back by 5 x frame time of the way each frame.
  float v = r.bar->value();
  for (int i = 0; i < 5; ++i) {
    r.u.frame();
    // Each frame closes a twelfth of the gap (5 / 60): from 0.3 the bar would go to about 0.317.
    // The expected value starts from the bar as read after lift(), which has already run a frame.
    v += (0.5f - v) * 5 * static_cast<float>(test::kFrame);
    EXPECT_NEAR(r.bar->value(), v, 1e-4f);
  }
  // The gap shrinks to 11/12 each frame, so 120 frames leave well under a thousandth of it.
  r.u.frame(120);
  EXPECT_NEAR(r.bar->value(), 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(r.angle(), atRelease);
}

TEST(Scroller, TheBodyTurnsPastAFullCircle) {
  // The rig's default limits of -20 and 40 stay set, so passing 450 also shows that they do not
  // bind the body.
  BarRig r(true, 90);
  r.drag(0.99f);
  r.u.frame(300);  // 5 s at 90 degrees a second
  // The 300 frames alone give 450 degrees; the turning during the drag makes it strictly more.
  EXPECT_GT(r.angle(), 450);
  r.lift();
  r.drag(0.01f);
  // Fifteen seconds take 1350 degrees off, enough to unwind the first turn and go far below -360.
  r.u.frame(900);
  EXPECT_LT(r.angle(), -360);
}

TEST(Scroller, ABarThatIsNotInteractableTurnsNothing) {
  BarRig r;
  r.bar->interactable = false;
  // On a live bar both 0.7 and 0.97 give movement 1, so a value between them would show at once if
  // it got through.
  r.drag(0.95f);
  r.u.frame(20);
  EXPECT_EQ(r.scroller->movement, 0);
  EXPECT_FLOAT_EQ(r.angle(), 0);
  EXPECT_FALSE(r.scroller->isDownclicked);
  // Ends this press, so that the next drag starts with a new one on a bar that is interactable
  // again.
  r.lift();
  // Switched off under the finger: the drag goes on, but the value no longer changes the way.
  r.bar->interactable = true;
  r.drag(0.8f);
  ASSERT_EQ(r.scroller->movement, 1);
  r.bar->interactable = false;
  // Below the middle the way would normally change to 2; staying at 1 shows the value was not
  // acted on.
  r.drag(0.05f);
  EXPECT_EQ(r.scroller->movement, 1);
  EXPECT_FALSE(r.scroller->isUpclicked);
}

TEST(Scroller, HidingTheControlsMidDragEndsTheDrag) {
  BarRig r;
  r.drag(0.9f);
  ASSERT_EQ(r.scroller->movement, 1);
  r.panel->setActive(false);  // what the pause dialog does to the panel
  // Checked without a frame between, so the drag has to end inside setActive() itself.
  EXPECT_EQ(r.scroller->movement, 0);
  EXPECT_FALSE(r.source().isPlaying());
  r.u.frame(10);
  r.panel->setActive(true);
  // The finger was never lifted: showing the panel again must not pick the old drag up. Sixty
  // frames are ample for the bar to glide back from 0.9.
  const float at = r.angle();
  r.u.frame(60);
  EXPECT_FLOAT_EQ(r.angle(), at) << "the part turned on with the control shown again";
  EXPECT_NEAR(r.bar->value(), 0.5f, 0.02f);
}

TEST(Rotatescript, TurnsAQuarterDegreePerUnitOfSpeedEachFrame) {
  test::UiWorld u;
  GameObject& o = u.world.createObject("Fan");
  // Speed 4 makes one degree a frame, hence 30 degrees after 30 frames.
  o.addComponent<game::Rotatescript>().Speed = 4;
  u.frame(30);
  EXPECT_NEAR(o.transform().localEulerAngles().y, 30, 1e-3);
}

// ---- the bucket

struct Site {
  test::MissionWorld m{3};
  GameObject* excavator;
  GameObject* bucket;
  Scoob* scoob;
  game::GameManager* manager;
  GameObject *sand, *dirt, *storm, *load;
  GameObject *exControls, *duControls, *exParking, *duParking;
  Transform* dumperTarget;
  ui::Text* loadsText;

  explicit Site(int totaltimes, bool gameover) {
    World& w = m.world;
    Physics::of(w);
    // The volumes stand 20 apart and away from the excavator's resting place, so the bucket is in
    // one of them at most.
    test::makeTrigger(w, "Sand Heap", {0, 1, 20}, {3, 2, 3}).setTag("Sand");
    test::makeTrigger(w, "Dirt Heap", {20, 1, 20}, {3, 2, 3}).setTag("Dirt");
    test::makeTrigger(w, "Bed", {-20, 1, 20}, {3, 2, 3}).setTag("DumperDirt");
    // Free (no gravity) until the last load: then the bucket makes it kinematic.
    excavator = &test::makeBox(w, "Excavator", {0, 1, 0}, {2, 1, 2}, 1000, false);
    excavator->getComponent<Rigidbody>()->setUseGravity(false);
    excavator->addComponent<AudioSource>().playOnAwake = false;
    // Boom and bucket sit at their parents' origins, so placing the excavator at a volume's centre
    // puts the bucket trigger there too.
    GameObject& boom = w.createObject("Boom", &excavator->transform());
    bucket = &w.createObject("Bucket", &boom.transform());
    auto& box = bucket->addComponent<BoxCollider>();
    box.setSize({1, 1, 1});
    box.setTrigger(true);
    bucket->addComponent<AudioSource>().playOnAwake = false;
    // Made inactive, so a later active flag can only come from the code under test.
    auto child = [&](const char* name, Transform* parent) {
      GameObject& o = w.createObject(name, parent);
      o.setActive(false);
      return &o;
    };
    sand = child("Sand", &bucket->transform());
    dirt = child("Dirt", &bucket->transform());
    storm = child("SandStorm", &bucket->transform());
    GameObject& dumper = w.createObject("Dumper");
    dumper.addComponent<AudioSource>().playOnAwake = false;
    load = child("Load", &dumper.transform());
    dumperTarget = &w.createObject("Target", &dumper.transform()).transform();
    // The excavator's controls and parking start shown and the dumper's hidden; a handover has to
    // swap both pairs.
    exControls = &w.createObject("ExControls");
    duControls = child("DuControls", nullptr);
    exParking = &w.createObject("ExParking");
    duParking = child("DuParking", nullptr);

    scoob = &bucket->addComponent<Scoob>();
    scoob->sandinhand = Ref<GameObject>(sand);
    scoob->dirtinhand = Ref<GameObject>(dirt);
    scoob->SandStorm = Ref<GameObject>(storm);
    scoob->dirtinDumper = Ref<Transform>(&load->transform());
    scoob->totaltimes = totaltimes;
    // Chooses what the last emptying does: true completes the level, false hands over to the
    // dumper.
    scoob->gameover = gameover;
    loadsText = &w.createObject("LoadsText").addComponent<ui::Text>();
    scoob->LoadsText = Ref<ui::Text>(loadsText);
    GameObject& cam = m.at("Main Camera");
    cam.addComponent<SmoothFollowCamera>().setTarget(&excavator->transform());
    manager = &cam.addComponent<game::GameManager>();
    manager->Excuvator = Ref<GameObject>(excavator);
    manager->Dumper = Ref<GameObject>(&dumper);
    manager->ExcuvatorControls = Ref<GameObject>(exControls);
    manager->DumperControls = Ref<GameObject>(duControls);
    manager->excuvatorparking = Ref<GameObject>(exParking);
    manager->dumperparking = Ref<GameObject>(duParking);
    // Excavator first, dumper second: after the handover the camera must follow the second entry.
    manager->Targets = {Ref<Transform>(&excavator->transform()), Ref<Transform>(dumperTarget)};
    // Runs last, when the references and counts are set, because the label already shows the count
    // right after the start.
    m.runUntilStarted();
  }
  // Into a trigger and out again, with the frames its events take.
  void visit(Vec3 at) {
    excavator->transform().setPosition(at);
    m.frames(3);
    // Coming back out lets the next visit enter afresh, even when it goes to the same volume.
    excavator->transform().setPosition({0, 1, 0});
    m.frames(3);
  }
  void sandHeap() { visit({0, 1, 20}); }
  void dirtHeap() { visit({20, 1, 20}); }
  void bed() { visit({-20, 1, 20}); }
  int completions() const { return m.count("result", "1"); }
};

TEST(Scoob, LoadsAndEmptyingsAlternate) {
  // Three loads wanted and two emptied, so the ending stays out of this test.
  Site s(3, true);
  s.bed();  // empty over the bed: nothing
  EXPECT_FALSE(s.load->activeSelf());
  EXPECT_EQ(s.scoob->loads(), 0);

  s.sandHeap();
  EXPECT_TRUE(s.scoob->dig);
  EXPECT_TRUE(s.sand->activeSelf());
  EXPECT_TRUE(s.storm->activeSelf());
  // loads() rises when the bucket fills, not when it empties: it is 1 here with the bed still
  // bare.
  EXPECT_EQ(s.scoob->loads(), 1);
  s.dirtHeap();  // full at another heap: nothing
  s.sandHeap();
  EXPECT_FALSE(s.dirt->activeSelf());
  EXPECT_EQ(s.scoob->loads(), 1);

  s.bed();
  EXPECT_FALSE(s.scoob->dig);
  EXPECT_FALSE(s.sand->activeSelf());
  EXPECT_FALSE(s.storm->activeSelf());
  EXPECT_TRUE(s.load->activeSelf());  // the bed's load shows at the first emptying
  EXPECT_NEAR(s.scoob->loadScale(), 0.017f + 0.016f, 1e-6f);

  s.dirtHeap();
  EXPECT_TRUE(s.dirt->activeSelf());
  s.bed();
  EXPECT_FALSE(s.dirt->activeSelf());
  EXPECT_TRUE(s.load->activeSelf());  // later emptyings leave it as it is
  EXPECT_EQ(s.completions(), 0);
}

TEST(Scoob, SaysHowManyLoadsAreLeftAndGoesWhenNoneAre) {
  Site s(2, false);
  // A hidden label may still hold its old text, so the active flag is looked at first.
  const auto shown = [&] { return s.loadsText->gameObject().activeSelf() ? s.loadsText->text : std::string("(hidden)"); };
  EXPECT_EQ(shown(), "Loads left: 2");
  s.sandHeap();
  EXPECT_EQ(shown(), "Loads left: 2") << "a full bucket is not a load in yet";
  s.bed();
  EXPECT_EQ(shown(), "Loads left: 1");
  s.dirtHeap();
  s.bed();
  EXPECT_EQ(shown(), "(hidden)");
}

TEST(Scoob, TheLastEmptyingCompletesTheLevelOnce) {
  Site s(2, true);
  // The crane sound is started by hand, as no Scroller is here to do it, so that its stopping can
  // be seen.
  s.excavator->getComponent<AudioSource>()->clip = s.m.world.resources().load<AudioClip>("Sounds/Crane");
  s.excavator->getComponent<AudioSource>()->play();
  s.sandHeap();
  s.bed();
  EXPECT_EQ(s.completions(), 0);
  // After the first of two loads the body must still be free; only the last emptying fixes it.
  EXPECT_FALSE(s.excavator->getComponent<Rigidbody>()->isKinematic());
  s.dirtHeap();
  s.bed();
  EXPECT_EQ(s.completions(), 1);
  EXPECT_FALSE(s.excavator->getComponent<AudioSource>()->isPlaying());
  EXPECT_TRUE(s.excavator->getComponent<Rigidbody>()->isKinematic());
  EXPECT_TRUE(s.exControls->activeSelf()) << "the completing branch does not hand over";
  s.sandHeap();
  s.bed();  // a third load is past the count
  EXPECT_EQ(s.completions(), 1);
}

TEST(Scoob, WithoutGameoverTheLastEmptyingHandsOverToTheDumper) {
  Site s(1, false);
  s.sandHeap();
  s.bed();
  EXPECT_EQ(s.completions(), 0);
  EXPECT_TRUE(s.duControls->activeSelf());
  EXPECT_FALSE(s.exControls->activeSelf());
  EXPECT_FALSE(s.exParking->activeSelf());
  EXPECT_TRUE(s.duParking->activeSelf());
  EXPECT_EQ(s.m.at("Main Camera").getComponent<SmoothFollowCamera>()->target.get(), s.dumperTarget);
  EXPECT_TRUE(s.excavator->getComponent<Rigidbody>()->isKinematic());
}

TEST(Scoob, ACountOfZeroNeverCompletes) {
  // The count is already 1 at the first emptying and 2 at the second, so it never meets a total of
  // 0.
  Site s(0, true);
  for (int i = 0; i < 2; ++i) {
    s.sandHeap();
    s.bed();
  }
  EXPECT_EQ(s.completions(), 0);
  EXPECT_TRUE(s.exControls->activeSelf());
}

TEST(GameManager, OnlyTheBucketHandsOver) {
  Site s(1, false);
  // Both calls pass the same flag, so the sender's type alone decides whether the controls change
  // hands.
  s.manager->Receivemessage(false, typeid(game::Rotatescript));
  EXPECT_FALSE(s.duControls->activeSelf());
  EXPECT_TRUE(s.exControls->activeSelf());
  s.manager->Receivemessage(false, typeid(Scoob));
  EXPECT_TRUE(s.duControls->activeSelf());
  EXPECT_EQ(s.completions(), 0);
}

}  // namespace
}  // namespace farm
