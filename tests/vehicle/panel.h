// A control panel for the vehicle tests: a canvas with the accelerator, reverse pedal and
// handbrake (button and event trigger each, where thumbs put them), and vehicles with a
// standard input and a `Drive` wired to the panel. Touch path, so two pedals can be held.
#pragma once

#include <string>

#include "engine/ui/script_player.h"
#include "engine/vehicles/vehicles.h"
#include "ui/ui_builders.h"
#include "vehicle/drive.h"

namespace farm::test {

struct PanelWorld : UiWorld {
  GameObject* panel = nullptr;

  explicit PanelWorld(int w = 800, int h = 480, PlatformCode p = PlatformCode::Android) : UiWorld(w, h, p) {
    GameObject& c = canvas();
    panel = &world.createObject("Controls", &c.transform());
    auto& rt = panel->addComponent<ui::RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    pedal("Race", {-60, 90});
    pedal("Reverse", {-170, 90});
    pedal("handBrake", {-280, 60});
  }

  void pedal(const std::string& name, Vec2 at, bool withTrigger = true) {
    GameObject& o = button(*panel, name, {1, 0}, at, {90, 130}).gameObject();
    if (withTrigger) o.addComponent<ui::EventTrigger>();
  }
  GameObject& at(const std::string& name) { return *world.findByPath("Canvas/Controls/" + name); }

  // A vehicle whose Drive references the three wired pedals (each may be left empty).
  GameObject& vehicle(const std::string& name, bool enabled = true, bool race = true, bool reverse = true, bool hand = true) {
    GameObject& v = world.createObject(name);
    v.addComponent<VehicleStandardInput>();
    auto& d = v.addComponent<game::Drive>();
    if (race) d.controls.Race = &at("Race");
    if (reverse) d.controls.Reverse = &at("Reverse");
    if (hand) d.controls.handBrake = &at("handBrake");
    d.setEnabled(enabled);
    return v;
  }

  void press(const std::string& name) { ASSERT_TRUE(ui::press(world, "Canvas/Controls/" + name)); }
  void release(const std::string& name) { ASSERT_TRUE(ui::release(world, "Canvas/Controls/" + name)); }
};

}  // namespace farm::test
