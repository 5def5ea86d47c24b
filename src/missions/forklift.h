// The forklift mission. `Lift` on the forklift moves the fork carriage up and down on the
// player's buttons (0.025 a frame, shown one frame late), tags "lift" the "silage" bales
// its "lift" forks touch, switches the forks' collider off while something stays in its
// trigger volume when the forklift itself is tagged "lift", and once exactly three bales
// lie "loaded" on the trolley sends "GameOverMessage" 1 to "Main Camera" 1.5 s later.
// `Loaded` on each bale snaps it onto its place `pos` on the trolley the moment it touches
// the load surface (an object named "surface"): static, tagged "loaded", out of physics.
// Must not touch: the level flags; the bales' state but their tags (`Lift`).
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

class Lift final : public Behaviour {
 public:
  static constexpr float kStart = -0.8f;
  static constexpr float kTop = 1;
  static constexpr float kBottom = -0.7f;
  static constexpr float kStep = 0.025f;  // a frame
  static constexpr float kForkZ = 1.22f;
  static constexpr float kSpreadOpen = 0.95f, kSpreadClosed = 0.8f, kSpreadStep = 0.1f;
  static constexpr int kBales = 3;
  static constexpr float kReportDelay = 1.5f;  // scaled seconds

  Ref<GameObject> forks;  // the carriage, with the solid forks' box collider

  void start() override;
  void update() override;
  void onContactEnter(const Collision& c) override { mark(c); }
  void onContactStay(const Collision& c) override { mark(c); }
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void gameOver();

  void moveUp();
  void moveDwon();
  void stop();
  void open();
  void close();
  void normal();

  float height() const { return yy; }
  bool goingUp() const { return up; }
  bool goingDown() const { return down; }
  bool forksDropped() const { return dropped; }
  float spreadLeft() const { return _xx; }
  float spreadRight() const { return xx; }

 private:
  void mark(const Collision& c);

  float yy = kStart;
  bool up = false, down = false;
  bool dropped = false;
  std::vector<Ref<GameObject>> balses;
  bool completed = false;
  Ref<GameObject> rightfork, leftfork;
  bool opening = false, closing = false;
  float _xx = -kSpreadOpen;
  float xx = kSpreadOpen;
};

class Loaded final : public Behaviour {
 public:
  static constexpr float kPlacedYaw = 270;

  Ref<GameObject> trolley;  // "body_trolley", held for the scene
  Vec3 pos{0.0f};           // the bale's place on the trolley, world coordinates

  void start() override;
  void onContactEnter(const Collision& c) override;

  bool placed() const { return collided; }

 private:
  bool collided = false;
};

void registerForkliftTypes(Registry& r);

}  // namespace farm::game
