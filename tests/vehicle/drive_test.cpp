// The pedals, driven through the real buttons' pointer events: what each press and release
// leaves in the standard input, shared panels, late wiring and a broken panel.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "vehicle/panel.h"

namespace farm {
namespace {

using test::PanelWorld;

// Each test builds a PanelWorld, runs a frame so that every enabled Drive appends its handlers to
// the buttons' event triggers, then presses and releases buttons by name and reads the result from
// the vehicle's VehicleStandardInput. That first frame has to come before any press, because a
// Drive that has not wired yet leaves its input at 0. Values holds the expected state in the order
// forward, reverse, handbrake, so {1, 0, 1} is the accelerator on with the handbrake pulled.
struct Values {
  float forward, reverse, handbrake;
};

void expectValues(const VehicleStandardInput& in, Values v, const std::string& where) {
  EXPECT_EQ(in.forward, v.forward) << where;
  EXPECT_EQ(in.reverse, v.reverse) << where;
  EXPECT_EQ(in.handbrake, v.handbrake) << where;
}

TEST(VehicleDrive, PedalTableThroughPointerDownAndUp) {
  struct Step {
    const char* act;  // "+Race" presses, "-Race" releases
    Values after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Order decides the outcome: a handbrake pressed over a held accelerator goes from {1, 0, 0} to
  // {0, 0, 1}, while an accelerator pressed over the pulled handbrake gives {1, 0, 1}, and letting
  // the handbrake go then leaves {1, 0, 0}.
  const std::vector<Case> cases = {
      {"accelerator", {{"+Race", {1, 0, 0}}, {"-Race", {0, 0, 0}}}},
      {"reverse", {{"+Reverse", {0, 1, 0}}, {"-Reverse", {0, 0, 0}}}},
      {"reverse over a held accelerator, released either way",
       {{"+Race", {1, 0, 0}}, {"+Reverse", {0, 1, 0}}, {"-Race", {0, 0, 0}}, {"-Reverse", {0, 0, 0}}}},
      {"handbrake cancels the held accelerator; coasting after",
       {{"+Race", {1, 0, 0}}, {"+handBrake", {0, 0, 1}}, {"-handBrake", {0, 0, 0}}, {"-Race", {0, 0, 0}}}},
      {"handbrake cancels the held reverse", {{"+Reverse", {0, 1, 0}}, {"+handBrake", {0, 0, 1}}, {"-handBrake", {0, 0, 0}}}},
      {"pedal pressed over the pulled handbrake", {{"+handBrake", {0, 0, 1}}, {"+Race", {1, 0, 1}}, {"-handBrake", {1, 0, 0}}}},
  };
  for (const Case& c : cases) {
    // A fresh world for each case, since some cases end with a pedal still held.
    PanelWorld p;
    auto& in = *p.vehicle("Tractor").getComponent<VehicleStandardInput>();
    p.frame();
    for (const Step& s : c.steps) {
      // Skips the sign, so "+Race" presses the button named "Race".
      const std::string button = s.act + 1;
      if (s.act[0] == '+') p.press(button);
      else p.release(button);
      p.frame(2);
      expectValues(in, s.after, std::string(c.name) + ": " + s.act);
    }
  }
}

TEST(VehicleDrive, HandbrakeOverTheAcceleratorLeavesTheVehicleCoastingUntilPressedAgain) {
  PanelWorld p;
  GameObject& v = p.vehicle("Tractor");
  auto& vc = v.addComponent<VehicleController>();
  // The controller is added after vehicle() has created the input, so the two are linked by hand
  // before the first frame.
  v.getComponent<VehicleStandardInput>()->vehicle = &vc;
  p.frame();
  p.press("Race");
  p.frame(2);
  EXPECT_EQ(vc.throttleInput, 1);
  p.press("handBrake");
  p.frame(2);
  EXPECT_EQ(vc.throttleInput, 0);
  EXPECT_EQ(vc.handbrakeInput, 1);
  p.release("handBrake");
  p.frame(2);
  EXPECT_EQ(vc.throttleInput, 0) << "the accelerator is still held, but its press was cancelled";
  EXPECT_EQ(vc.handbrakeInput, 0);
  // Holding does not bring the throttle back; it takes a new pointer-down, and so a release first.
  p.release("Race");
  p.press("Race");
  p.frame(2);
  EXPECT_EQ(vc.throttleInput, 1);
}

TEST(VehicleDrive, ReleasingAPedalNeverPressedClearsBothPedalValues) {
  PanelWorld p;
  auto& in = *p.vehicle("Tractor").getComponent<VehicleStandardInput>();
  p.frame();
  for (const char* pedal : {"Race", "Reverse"}) {
    // Both start at 1 on each pass, so a release that cleared only its own pedal's value would
    // leave the other at 1 and fail.
    in.forward = in.reverse = 1;
    // A pointer-up without a press: the trigger entry runs as a finger lifted there would.
    ui::PointerEventData e;
    p.at(pedal).getComponent<ui::EventTrigger>()->onPointerUp(e);
    expectValues(in, {0, 0, 0}, pedal);
  }
}

TEST(VehicleDrive, EntriesAreAppendedInTableOrderAndSceneEntriesStay) {
  PanelWorld p;
  std::vector<std::string> log;
  // Added before the vehicle exists, so this entry must stay first in the trigger's list once
  // Drive has appended its own.
  p.at("Race").getComponent<ui::EventTrigger>()->addEntry(ui::EventTrigger::Kind::PointerDown,
                                                          [&](const ui::PointerEventData&) { log.push_back("scene"); });
  p.vehicle("Tractor");
  p.frame();
  using K = ui::EventTrigger::Kind;
  auto kinds = [&](const char* b) {
    std::vector<K> out;
    for (const auto& e : p.at(b).getComponent<ui::EventTrigger>()->triggers) out.push_back(e.kind);
    return out;
  };
  // The first PointerDown is the scene's; Drive's down and up follow it.
  EXPECT_EQ(kinds("Race"), (std::vector<K>{K::PointerDown, K::PointerDown, K::PointerUp}));
  // Reverse gets its release entry before its press entry, unlike the other two buttons.
  EXPECT_EQ(kinds("Reverse"), (std::vector<K>{K::PointerUp, K::PointerDown}));
  EXPECT_EQ(kinds("handBrake"), (std::vector<K>{K::PointerDown, K::PointerUp}));
  p.press("Race");
  p.frame();
  // One press runs the scene's handler exactly once, so the wiring neither replaced nor repeated
  // it.
  EXPECT_EQ(log, std::vector<std::string>{"scene"});
}

TEST(VehicleDrive, OnePanelDrivesEveryWiredVehicleAndALateDriveWiresWhenEnabled) {
  PanelWorld p;
  auto& a = *p.vehicle("Tractor A").getComponent<VehicleStandardInput>();
  GameObject& late = p.vehicle("Tractor B", false);
  auto& b = *late.getComponent<VehicleStandardInput>();
  p.frame();
  p.press("Race");
  p.frame();
  EXPECT_EQ(a.forward, 1);
  EXPECT_EQ(b.forward, 0) << "a disabled Drive has not wired yet";
  p.release("Race");
  p.frame();

  // Enabling it now adds a second set of handlers to the same buttons, so the next single press of
  // Race sets forward on both vehicles.
  late.getComponent<game::Drive>()->setEnabled(true);
  p.frame();
  p.press("Race");
  p.frame();
  EXPECT_EQ(a.forward, 1);
  EXPECT_EQ(b.forward, 1);
  // Disabling a Drive leaves its handlers on the buttons.
  late.getComponent<game::Drive>()->setEnabled(false);
  p.release("Race");
  p.frame();
  p.press("Reverse");
  p.frame();
  EXPECT_EQ(b.reverse, 1);
  EXPECT_EQ(a.reverse, 1);
}

TEST(VehicleDrive, AMissingButtonStopsTheWiringAtThatBindingWithASceneFault) {
  struct Case {
    const char* name;
    bool race, reverse, hand;
    bool reverseTrigger;
    size_t raceEntries, reverseEntries, handEntries;
    const char* fault;
  };
  // Bindings are made in the order Race, Reverse, handBrake, with two entries for each button. A
  // fault keeps the entries before it and drops the rest: without Reverse the counts are 2, 0, 0,
  // and without handBrake 2, 2, 0.
  const Case cases[] = {
      {"no Reverse reference", true, false, true, true, 2, 0, 0, "controls.Reverse"},
      {"no Race reference", false, true, true, true, 0, 0, 0, "controls.Race"},
      {"no handBrake reference", true, true, false, true, 2, 2, 0, "controls.handBrake"},
      {"Reverse without an event trigger", true, true, true, false, 2, 0, 0, "Canvas/Controls/Reverse EventTrigger"},
  };
  for (const Case& c : cases) {
    PanelWorld p;
    // The button is swapped for one of the same name and place but with no trigger, so the
    // reference in controls is still set and the fault comes from the missing component. This must
    // happen before vehicle() looks the button up.
    if (!c.reverseTrigger) {
      p.world.destroy(p.at("Reverse"));
      p.frame();
      p.pedal("Reverse", {-170, 90}, false);
    }
    // The capture has to start before the frame that wires, or the fault message would be missed.
    Log::Capture log;
    auto& in = *p.vehicle("Tractor", true, c.race, c.reverse, c.hand).getComponent<VehicleStandardInput>();
    p.frame();
    auto entries = [&](const char* b) {
      auto* t = p.at(b).getComponent<ui::EventTrigger>();
      // A button with no trigger counts as 0 entries.
      return t ? t->triggers.size() : 0u;
    };
    EXPECT_EQ(entries("Race"), c.raceEntries) << c.name;
    EXPECT_EQ(entries("Reverse"), c.reverseEntries) << c.name;
    EXPECT_EQ(entries("handBrake"), c.handEntries) << c.name;
    EXPECT_TRUE(log.hasMessage(c.fault)) << c.name;
    // The bindings made before the fault work.
    if (c.raceEntries) {
      p.press("Race");
      p.frame();
      EXPECT_EQ(in.forward, 1) << c.name;
    }
  }
}

}  // namespace
}  // namespace farm
