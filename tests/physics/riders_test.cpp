// Parts that game code moves within a moving body (a lift's carriage): what they carry
// moves with them, weighs on the body, and the scenery still stops them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics/builders.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// A heavy sled on the ground with a thin carriage above its front end, like forks, and a
// bale-sized load resting on the carriage.
struct Sled {
  World w;
  GameObject* ground = nullptr;
  GameObject* body = nullptr;
  GameObject* carriage = nullptr;
  GameObject* load = nullptr;
  static constexpr float kCarriageY = 0.6f;  // local, over the base's top at 0.5
  static constexpr float kHalfThick = 0.035f;

  explicit Sled(float friction = 0.6f) {
    test::registerAllTypes();
    ground = &test::makeGround(w);
    ground->getComponent<Collider>()->setFriction(friction);
    body = &w.createObject("Sled");
    body->transform().setPosition({0, 0.5f, 0});
    body->addComponent<Rigidbody>().setMass(3000);
    GameObject& base = w.createObject("Base", &body->transform());
    auto& box = base.addComponent<BoxCollider>();
    box.setSize({3, 1, 3});
    box.setFriction(friction);
    carriage = &w.createObject("Carriage", &body->transform());
    carriage->setTag("lift");
    carriage->transform().setLocalPosition({0, kCarriageY, 0.5f});
    carriage->addComponent<BoxCollider>().setSize({1, 2 * kHalfThick, 1.3f});
    load = &test::makeBox(w, "Load", {0, 0.5f + kCarriageY + kHalfThick + 0.45f, 0.5f}, {1.8f, 0.9f, 1.2f}, 350);
    load->getComponent<Collider>()->setFriction(1);
    test::runFrames(w, 30);
  }
  // How far the load's underside is below the carriage's top (negative: above it).
  float sink() const { return carriage->transform().position().y + kHalfThick - (load->transform().position().y - 0.45f); }
};

// The carriage goes up a frame-counted step each frame, at the desktop's and the phone's
// frame rates. Moved by its pose alone it left the load behind, up to a quarter metre inside
// itself.
TEST(Riders, ALoadOnARisingCarriageStaysOnTopOfIt) {
  for (double frame : {1.0 / 60, 1.0 / 30}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Sled s;
    float deepest = 0;
    float y = Sled::kCarriageY;
    for (int f = 0; f < 40; ++f) {
      y += 0.025f;
      s.carriage->transform().setLocalPosition({0, y, 0.5f});
      test::runFrames(s.w, 1, frame);
      deepest = std::max(deepest, s.sink());
    }
    test::runFrames(s.w, 30, frame);
    EXPECT_LT(deepest, 0.08f) << "rising, the load sits on the carriage";
    EXPECT_NEAR(s.sink(), 0, 0.01f) << "at rest, on it";
    EXPECT_GT(s.load->transform().up().y, 0.995f) << "not tipped";
  }
}

// The load's contact still names the carriage on the body's side (a lift marks what its
// forks touch by that).
TEST(Riders, TheBodyHearsTheLoadTouchItsCarriage) {
  Sled s;
  auto& rec = s.body->addComponent<test::EventRecorder>();
  rec.stays = true;
  for (int f = 0; f < 10; ++f) {
    s.carriage->transform().setLocalPosition({0, Sled::kCarriageY + 0.025f * static_cast<float>(f + 1), 0.5f});
    test::runFrames(s.w, 1);
  }
  bool carriageTouchesLoad = false;
  for (const Collision& c : rec.contacts)
    for (const ContactPoint& p : c.contacts)
      if (c.gameObject == s.load && p.thisCollider == s.carriage->getComponent<Collider>()) carriageTouchesLoad = true;
  EXPECT_TRUE(carriageTouchesLoad);
}

// On ice, a sled that starts moving under a resting load drags it along by the carriage's
// grip: what speeds the load up slows the sled, so together they keep their momentum.
TEST(Riders, WhatTheCarriageCarriesPushesBackOnTheBody) {
  Sled s(0);
  s.carriage->transform().setLocalPosition({0, Sled::kCarriageY + 0.001f, 0.5f});  // it has moved: it rides
  test::runFrames(s.w, 5);
  auto& sled = *s.body->getComponent<Rigidbody>();
  auto& load = *s.load->getComponent<Rigidbody>();
  sled.setVelocity({2, 0, 0});
  test::runFrames(s.w, 90);
  const float shared = 3000.0f * 2 / 3350;
  EXPECT_NEAR(load.velocity().x, shared, 0.1f);
  EXPECT_NEAR(sled.velocity().x, shared, 0.1f);
}

// A machine that speeds up and slows down again and again, or swings to and fro, well within
// the grip, brings its load back where it was on the forks. A rider posed on its part each step
// moved by the body's new velocity while its load went by the old: the load crept 15 cm along
// the forks in ten such swings and slid off them in the yard.
TEST(Riders, ALoadDoesNotCreepAlongTheCarriageAsTheBodyMovesToAndFro) {
  for (int turning = 0; turning < 2; ++turning) {
    SCOPED_TRACE(turning ? "turning" : "driving");
    Sled s;
    s.carriage->transform().setLocalPosition({0, Sled::kCarriageY + 0.001f, 0.5f});
    test::runFrames(s.w, 5);
    auto& sled = *s.body->getComponent<Rigidbody>();
    const Vec3 was = s.carriage->transform().inverseTransformPoint(s.load->transform().position());
    for (int f = 0; f < 600; ++f) {
      const float wave = std::sin(static_cast<float>(f) / 30 * 3.14159f);  // 3 m/s² at most
      if (turning) sled.setAngularVelocity({0, 0.8f * wave, 0});
      else sled.setVelocity({0, sled.velocity().y, wave});
      test::runFrames(s.w, 1, 1.0 / 30);
    }
    const Vec3 now = s.carriage->transform().inverseTransformPoint(s.load->transform().position());
    EXPECT_LT(glm::length(now - was), 0.05f);
  }
}

// The carriage still meets the scenery as a part of its body: driven into a beam that
// clears the base, it stops the sled.
TEST(Riders, TheSceneryStopsTheCarriageAndItsBody) {
  Sled s(0);
  s.load->transform().setPosition({-50, 1, 0});
  s.carriage->transform().setLocalPosition({0, Sled::kCarriageY + 0.001f, 2});  // out in front
  GameObject& beam = s.w.createObject("Beam");
  beam.transform().setPosition({0, 1.5f, 5});
  beam.addComponent<BoxCollider>().setSize({4, 0.9f, 0.3f});  // from 1.05 m up; the base's top is at 1
  test::runFrames(s.w, 5);
  s.body->getComponent<Rigidbody>()->setVelocity({0, 0, 2});
  test::runFrames(s.w, 120);
  // The carriage's tip is 2.65 m ahead of the sled's middle; the beam's face at 4.85.
  EXPECT_LT(s.body->transform().position().z, 4.85f - 2.65f + 0.05f);
  EXPECT_GT(s.body->transform().position().z, 1.5f) << "it went";
}

}  // namespace
}  // namespace farm
