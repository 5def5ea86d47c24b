// Lifecycle, frame order, activation and destruction of behaviours.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Where trace() writes. The fixture points it at its own log_ for the length of one test, so a
// test can compare the exact order of callbacks as a list of "label.callback" strings. While it is
// null, trace() drops the entry.
std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

// Traces the callbacks it overrides under its label. The label is read when a callback runs, so
// renaming a probe changes only later entries: whatever ran inside addComponent is still logged as
// "p".
class Probe : public Behaviour {
 public:
  std::string label = "p";
  int updates = 0;
  void start() override { trace(label + ".start"); }
  void update() override {
    ++updates;
    trace(label + ".update");
  }
  void physicsStep() override { trace(label + ".step"); }
  void lateUpdate() override { trace(label + ".late"); }
  void gui() override { trace(label + ".gui"); }
  void onEnable() override { trace(label + ".enable"); }
  void onDisable() override { trace(label + ".disable"); }
  void onDestroy() override { trace(label + ".destroy"); }
  // Reached by name through sendMessage, by way of the method entries that SetUp registers.
  void ping() { trace(label + ".ping"); }
  void pingInt(int v) { trace(label + ".ping" + std::to_string(v)); }
};

// Adds a second behaviour during its own start.
class Spawner : public Behaviour {
 public:
  void start() override {
    trace("spawner.start");
    // onEnable runs inside addComponent, before the next line sets the label, so the trace holds
    // "p.enable" followed by "spawned.start".
    auto& child = gameObject().addComponent<Probe>();
    child.label = "spawned";
  }
};

// Records the engine's hooks into the frame, so that the whole frame's order can be pinned.
class HookRecorder : public Subsystem {
 public:
  void beginFrame(World&) override { trace("input"); }
  void physicsStep(World&, float) override { trace("physics"); }
  void lateUpdate(World&) override { trace("late"); }
  void render(World&) override { trace("render"); }
  void guiBegin(World&) override { trace("gui.begin"); }
  void guiEnd(World&) override { trace("gui.end"); }
  void endFrame(World&) override { trace("end"); }
};

// Once armed, its update schedules a call due at once and asks for the victim's destruction;
// a routine of its own runs every frame. So the calls, routines and deferred destroys show.
class Stager : public Behaviour {
 public:
  Probe* victim = nullptr;
  bool armed = false;
  void start() override { startRoutine(everyFrame()); }
  void update() override {
    trace("s.update");
    if (!armed) return;
    armed = false;
    invoke("call", 0);
    world().destroy(victim->gameObject());
  }
  void call() { trace("s.call"); }
  Routine everyFrame() {
    for (;;) {
      co_await NextFrame{};
      trace("s.routine");
    }
  }
};

class LifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      registered = true;
      Registry::instance().add<Probe, Behaviour>("Probe").method("ping", &Probe::ping).method("pingInt", &Probe::pingInt);
      Registry::instance().add<Spawner, Behaviour>("Spawner");
      Registry::instance().add<Stager, Behaviour>("Stager").method("call", &Stager::call);
    }
    g_trace = &log_;
  }
  void TearDown() override { g_trace = nullptr; }
  std::vector<std::string> log_;
  World world_;
};

TEST_F(LifecycleTest, FrameOrderAndStartBeforeFirstCallback) {
  {
    // Without the batch, addComponent would enable the probe at once and log "p.enable". The inner
    // scope ends the batch, and so runs the enable, before the first frame.
    World::Batch batch(world_);  // fields are set before enable runs
    world_.createObject("A").addComponent<Probe>().label = "a";
  }
  // Frame 0: no time has passed, so no physics step; start precedes update.
  world_.runFrame(test::kFrame);
  EXPECT_EQ(log_, (std::vector<std::string>{"a.enable", "a.start", "a.update", "a.late", "a.gui"}));
  log_.clear();
  // Frame 1 holds 1/60 s: still under one 0.02 s step. Frame 2 reaches 2/60: one step.
  world_.runFrame(test::kFrame);
  EXPECT_EQ(log_, (std::vector<std::string>{"a.update", "a.late", "a.gui"}));
  log_.clear();
  world_.runFrame(test::kFrame);
  EXPECT_EQ(log_, (std::vector<std::string>{"a.step", "a.update", "a.late", "a.gui"}));
}

// Every stage of a frame, in the order world.h gives: input, physics steps (behaviours then
// subsystems), update, calls then routines, late update (behaviours then subsystems), render,
// gui (begin, behaviours, end), then deferred destroys before the end of the frame.
TEST_F(LifecycleTest, AFrameRunsItsEightStagesInOrder) {
  world_.add(std::make_unique<HookRecorder>());
  Probe* victim = nullptr;
  Stager* stager = nullptr;
  {
    World::Batch batch(world_);
    world_.createObject("A").addComponent<Probe>().label = "a";
    victim = &world_.createObject("V").addComponent<Probe>();
    victim->label = "v";
    stager = &world_.createObject("S").addComponent<Stager>();
    stager->victim = victim;
  }
  world_.runFrame(test::kFrame);  // frame 0: starts, no time for a physics step
  world_.runFrame(test::kFrame);  // frame 1: still under one step
  log_.clear();
  stager->armed = true;
  world_.runFrame(test::kFrame);  // frame 2: one step
  // The victim, once asked to go, gets no more callbacks that frame; it goes at its end.
  EXPECT_EQ(log_, (std::vector<std::string>{"input", "a.step", "v.step", "physics", "a.update", "v.update", "s.update", "s.call",
                                            "s.routine", "a.late", "late", "render", "gui.begin", "a.gui", "gui.end", "v.disable",
                                            "v.destroy", "end"}));
}

TEST_F(LifecycleTest, PhysicsStepsPerSecondAndCatchUpCap) {
  auto& p = world_.createObject("A").addComponent<Probe>();
  world_.runFrame(test::kFrame);
  log_.clear();
  // The frame above was frame 0, which adds no time. These 60 frames add 60 x 1/60 = 1 s, and 1 /
  // 0.02 gives 50 steps.
  test::runFrames(world_, 60);  // one second
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "p.step"), 50);
  log_.clear();
  world_.runFrame(1.0);  // a stall: at most five steps, and no backlog afterwards
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "p.step"), 5);
  log_.clear();
  // 0.001 s is far below one 0.02 s step, so a step here could only come from time left over from
  // the stall, which alone was worth 50 steps.
  world_.runFrame(0.001);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "p.step"), 0);
  (void)p;
}

TEST_F(LifecycleTest, TimeScaleZeroStopsStepsButNotUpdate) {
  auto& p = world_.createObject("A").addComponent<Probe>();
  world_.runFrame(test::kFrame);
  world_.time().setTimeScale(0);
  log_.clear();
  test::runFrames(world_, 30);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "p.step"), 0);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "p.update"), 30);
  EXPECT_EQ(world_.time().deltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(world_.time().unscaledDeltaTime(), static_cast<float>(test::kFrame));
  // Frame 0 ran at time 0 and the 30 frames after it were scaled by zero, so scaled time never
  // left 0 while the unscaled delta kept its full value.
  EXPECT_EQ(world_.time().timeSinceLevelLoad(), 0.0f);
  (void)p;
}

TEST_F(LifecycleTest, BehaviourAddedDuringStartStartsBeforeItsFirstUpdate) {
  world_.createObject("S").addComponent<Spawner>();
  world_.runFrame(test::kFrame);
  EXPECT_EQ(log_, (std::vector<std::string>{"spawner.start", "p.enable", "spawned.start", "spawned.update", "spawned.late",
                                            "spawned.gui"}));
}

TEST_F(LifecycleTest, ObjectActivatedLaterStartsThen) {
  auto& o = world_.createObject("A");
  // Switched off before the probe is added, so onEnable is held back too. setActive(true) then
  // runs it on the spot, while start waits for the next frame.
  o.setActive(false);
  auto& p = o.addComponent<Probe>();
  test::runFrames(world_, 3);
  EXPECT_TRUE(log_.empty());
  o.setActive(true);
  EXPECT_EQ(log_, std::vector<std::string>{"p.enable"});
  world_.runFrame(test::kFrame);
  // The log was not cleared after activation, so entry 0 is still "p.enable".
  EXPECT_EQ(log_[1], "p.start");
  EXPECT_TRUE(p.started());
  p.setEnabled(false);
  // Drops the entry that disabling itself leaves, so the check below sees frame callbacks only.
  log_.clear();
  test::runFrames(world_, 2);
  EXPECT_TRUE(log_.empty());
}

TEST_F(LifecycleTest, ParentDeactivationReachesChildren) {
  auto& parent = world_.createObject("P");
  auto& child = world_.createObject("C", &parent.transform());
  auto& p = child.addComponent<Probe>();
  world_.runFrame(test::kFrame);
  // The child keeps its own active flag and only its state in the hierarchy changes. The probe's
  // onDisable has already run when this call returns.
  parent.setActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(p.isActiveAndEnabled());
  EXPECT_EQ(log_.back(), "p.disable");
  parent.setActive(true);
  EXPECT_TRUE(p.isActiveAndEnabled());
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndHandlesGoStale) {
  auto& o = world_.createObject("Doomed");
  auto& p = o.addComponent<Probe>();
  Ref<GameObject> ref(o);
  Ref<Probe> pref(p);
  world_.runFrame(test::kFrame);
  // destroy() takes the object out of lookups but runs no callbacks yet: the log is cleared after
  // it, and both "p.disable" and "p.destroy" still turn up during the next frame. The plain
  // references o and p must not be used after that frame.
  world_.destroy(o);
  EXPECT_EQ(world_.find("Doomed"), nullptr);  // gone from lookups at once
  EXPECT_TRUE(ref);                           // but alive until the frame ends
  log_.clear();
  world_.runFrame(test::kFrame);  // no more callbacks once destroyed
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  EXPECT_EQ(log_, (std::vector<std::string>{"p.disable", "p.destroy"}));
  // A stale Ref throws when dereferenced, so ping() is never entered.
  EXPECT_THROW(pref->ping(), SceneFault);
}

TEST_F(LifecycleTest, MissingReferenceIsALoggedFaultAndTheFrameGoesOn) {
  class User : public Behaviour {
   public:
    Ref<GameObject> target;
    int after = 0;
    void update() override {
      // The target is never assigned, so this dereference throws and the increment after it is
      // skipped.
      target->setActive(false);
      ++after;
    }
  };
  Registry::instance().add<User, Behaviour>("User");
  auto& o = world_.createObject("Holder");
  auto& u = o.addComponent<User>();
  // The fault event ends with this label, after the behaviour's class and its object's name.
  u.target.setLabel("target");
  auto& p = world_.createObject("Other").addComponent<Probe>();
  Log::Capture cap;
  Log::setQuiet(true);
  world_.runFrame(test::kFrame);
  Log::setQuiet(false);
  EXPECT_EQ(u.after, 0);
  // The fault cost one callback, not the frame: the other object's probe still had its update.
  EXPECT_EQ(p.updates, 1);
  EXPECT_EQ(cap.eventsOf("fault"), std::vector<std::string>{"fault User Holder target"});
}

TEST_F(LifecycleTest, MessagesReachDisabledBehavioursButNotInactiveObjects) {
  auto& o = world_.createObject("Main Camera");
  auto& a = o.addComponent<Probe>();
  a.label = "a";
  auto& b = o.addComponent<Probe>();
  b.label = "b";
  b.setEnabled(false);
  world_.runFrame(test::kFrame);
  log_.clear();
  Log::Capture cap;
  world_.sendMessage(o, "pingInt", 2);
  EXPECT_EQ(log_, (std::vector<std::string>{"a.ping2", "b.ping2"}));
  // The space in the object's name is escaped with a backslash, which keeps it apart from the
  // spaces between the event's fields.
  EXPECT_EQ(cap.eventsOf("message"), std::vector<std::string>{"message Main\\ Camera pingInt 2"});
  o.setActive(false);
  // Deactivating the object logs "a.disable", which has to go before checking that the message
  // reached nobody.
  log_.clear();
  world_.sendMessage(o, "ping");
  EXPECT_TRUE(log_.empty() || log_ == std::vector<std::string>{});
}

TEST_F(LifecycleTest, IndexedLookupsFollowActivationTagsAndNames) {
  auto& a = world_.createObject("Box");
  a.setTag("Player");
  auto& b = world_.createObject("Box");
  b.setTag("Player");
  EXPECT_EQ(world_.find("Box"), &a);
  a.setActive(false);
  EXPECT_EQ(world_.find("Box"), &b);
  EXPECT_EQ(world_.findAllWithTag("Player"), std::vector<GameObject*>{&b});
  b.setTag("Untagged");
  EXPECT_EQ(world_.findWithTag("Player"), nullptr);
  a.setActive(true);
  a.setName("Crate");
  EXPECT_EQ(world_.find("Crate"), &a);
  EXPECT_EQ(world_.find("Box"), &b);
  auto& child =
      world_.createObject("Race", &world_.createObject("Controls", &world_.createObject("Canvas").transform()).transform());
  EXPECT_EQ(world_.findByPath("Canvas/Controls/Race"), &child);
  EXPECT_EQ(child.path(), "Canvas/Controls/Race");
  EXPECT_EQ(world_.findByPath("Canvas/Nope"), nullptr);
}

}  // namespace
}  // namespace farm
