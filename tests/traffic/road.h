// A small road for the traffic fixtures: the test mission scene (level controller, result
// handling) with flat ground, a signal image and physics, and builders for a traffic car,
// a waypoint loop, a lane's "InnerCollider" and kinematic stand-ins for the player's vehicle.
#pragma once

#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"
#include "engine/ui/elements.h"
#include "level/mission_world.h"
#include "physics/builders.h"
#include "traffic/signals.h"
#include "traffic/traffic_car.h"

namespace farm::test {

struct CarSpec {
  Vec3 position{0, 0.6f, 0};
  float yaw = 0;
  std::vector<Vec3> loop;  // waypoint positions; empty: none
  int wheels = 4, tyres = 4;
  bool truck = false;
  int trailerTyres = 3;
  bool withSignal = true;
};

struct Road {
  MissionWorld m{3};
  ui::Image* signal = nullptr;
  std::shared_ptr<ui::Sprite> red, yellow, green;

  Road() {
    Physics::of(m.world);
    makeGround(m.world, 400);
    red = m.world.resources().load<ui::Sprite>("Help/Red");
    yellow = m.world.resources().load<ui::Sprite>("Help/Yellow");
    green = m.world.resources().load<ui::Sprite>("Help/Green");
    GameObject& s = m.world.createObject("Signal", &m.at("Canvas").transform());
    signal = &s.addComponent<ui::Image>();
    signal->sprite = red;
    signal->setEnabled(false);
  }

  game::TrafficCarController& car(const std::string& name, const CarSpec& c) {
    GameObject& root = m.world.createObject(name);
    root.transform().setPositionAndRotation(c.position, eulerDegrees(0, c.yaw, 0));
    auto& rb = root.addComponent<Rigidbody>();
    rb.setMass(1200);
    rb.setDrag(0.45f);
    rb.setAngularDrag(2);
    GameObject& body = m.world.createObject("Body", &root.transform());
    body.setTag("Traffic");
    body.transform().setLocalPosition({0, 0.7f, 0});
    body.addComponent<BoxCollider>().setSize({1.8f, 1.0f, 4.2f});
    auto& ctl = root.addComponent<game::TrafficCarController>();
    ctl.enginePower = 700;
    ctl.speedLimit = 8;
    ctl.AreaforChangePAth = 4;
    ctl.Rayheight = 0.8f;
    ctl.CenterOfMAss = {0, 0.2f, 0};
    if (c.withSignal) ctl.signal = Ref<ui::Image>(signal);
    const Vec3 at[4] = {{-0.8f, 0.1f, 1.3f}, {0.8f, 0.1f, 1.3f}, {-0.8f, 0.1f, -1.3f}, {0.8f, 0.1f, -1.3f}};
    for (int i = 0; i < c.wheels; ++i) {
      GameObject& w = m.world.createObject("Wheel" + std::to_string(i), &root.transform());
      w.transform().setLocalPosition(at[i]);
      auto& wc = w.addComponent<WheelCollider>();
      wc.radius = 0.35f;
      wc.suspensionDistance = 0.2f;
      ctl.wheels.push_back(Ref<Transform>(w.transform()));
    }
    for (int i = 0; i < c.tyres; ++i) {
      GameObject& t = m.world.createObject("Tyre" + std::to_string(i), &root.transform());
      t.transform().setLocalPosition(at[i % 4]);
      ctl.tyre.push_back(Ref<Transform>(t.transform()));
    }
    ctl.isTruck = c.truck;
    if (c.truck)
      for (int i = 0; i < c.trailerTyres; ++i) {
        GameObject& t = m.world.createObject("TrailerTyre" + std::to_string(i), &root.transform());
        t.transform().setLocalPosition({0, 0.1f, -3.0f - static_cast<float>(i)});
        ctl.TrailerTyre.push_back(Ref<Transform>(t.transform()));
      }
    for (size_t i = 0; i < c.loop.size(); ++i) {
      GameObject& wp = m.world.createObject(name + " Waypoint " + std::to_string(i));
      wp.transform().setPosition(c.loop[i]);
      ctl.target.push_back(Ref<Transform>(wp.transform()));
    }
    return ctl;
  }

  // A lane's stop line: a trigger the traffic ray sees (not on the ignore-ray-casts layer).
  GameObject& inner(Vec3 at) {
    GameObject& o = makeTrigger(m.world, "Inner", at, {4, 1, 0.5f});
    o.setTag("InnerCollider");
    return o;
  }

  // A kinematic box standing in for one collider of the player's vehicle.
  GameObject& player(const std::string& name, const std::string& tag, Vec3 at, Vec3 size = {2, 2, 4}) {
    GameObject& o = makeBox(m.world, name, at, size, 1000, true);
    o.setTag(tag);
    return o;
  }

  void frames(int n) { m.frames(n); }
  // Messages the level controller received with `id`, handled or (after the first) ignored.
  int results(int id) const { return m.count("result", std::to_string(id)) + m.count("result", std::to_string(id) + " ignored"); }
};

}  // namespace farm::test
