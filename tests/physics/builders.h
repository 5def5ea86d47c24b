// Small scene builders for physics tests and benchmarks: ground, boxes, triggers, a
// recorder of trigger and contact callbacks.
#pragma once

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace farm::test {

// Puts ready-made colliders into a world and returns the new object, so a test can go on to add
// parts, tags or parents. The ground is a slab 1 thick centred at y = -0.5, which puts its surface
// at y = 0. `EventRecorder` goes on such an object and turns the callbacks it receives into text
// lines that tests compare in order.
inline GameObject& makeGround(World& w, float size = 200, std::string tag = "Untagged") {
  GameObject& g = w.createObject("Ground");
  g.setTag(std::move(tag));
  g.transform().setPosition({0, -0.5f, 0});
  g.addComponent<BoxCollider>().setSize({size, 1, size});
  return g;
}

// `size` is the full edge length, so a unit box resting on the ground has its centre at y = 0.5.
inline GameObject& makeBox(World& w, std::string name, Vec3 pos, Vec3 size = Vec3(1.0f), float mass = 1, bool kinematic = false) {
  GameObject& o = w.createObject(std::move(name));
  o.transform().setPosition(pos);
  o.addComponent<BoxCollider>().setSize(size);
  Rigidbody& rb = o.addComponent<Rigidbody>();
  rb.setMass(mass);
  rb.setKinematic(kinematic);
  return o;
}

// Has no Rigidbody, so it is a static volume unless it is parented to a body.
inline GameObject& makeTrigger(World& w, std::string name, Vec3 pos, Vec3 size) {
  GameObject& o = w.createObject(std::move(name));
  o.transform().setPosition(pos);
  auto& box = o.addComponent<BoxCollider>();
  box.setSize(size);
  box.setTrigger(true);
  return o;
}

// Writes "<object>: <event> <other object>" lines into a shared log.
class EventRecorder : public Behaviour {
 public:
  // Borrowed, not owned: it must outlive the recorder. When null, no lines are written.
  std::vector<std::string>* log = nullptr;
  bool stays = false;  // stays are noisy; off unless asked
  std::function<void(Collider&)> onEnter;
  // Collects contacts from enters and stays alike, whatever `stays` says, and is never emptied
  // here.
  std::vector<Collision> contacts;

  void onTriggerEnter(Collider& o) override {
    // The line is logged before `onEnter` runs, so it is kept even if the hook destroys something.
    put("enter", o);
    if (onEnter) onEnter(o);
  }
  void onTriggerStay(Collider& o) override {
    if (stays) put("stay", o);
  }
  void onTriggerExit(Collider& o) override { put("exit", o); }
  void onContactEnter(const Collision& c) override {
    put("contact-enter", *c.collider);
    contacts.push_back(c);
  }
  void onContactStay(const Collision& c) override {
    if (stays) put("contact-stay", *c.collider);
    contacts.push_back(c);
  }
  void onContactExit(const Collision& c) override { put("contact-exit", *c.collider); }

 private:
  void put(const char* what, Collider& o) {
    if (log) log->push_back(gameObject().name() + ": " + what + " " + o.gameObject().name());
  }
};

}  // namespace farm::test
