// The crop missions. `Harvesting` sits on the harvester's cutting head, beside the head's
// trigger volume (on a child, so it hears that volume only): what enters is taken in and
// counted, every 200 make one bale, shown inside the machine at the 100th and pushed out
// at the 200th; with no "maize" plant left it sends "GameOverMessage" 1 to "Main Camera"
// 1.5 s later. `Crop` stretches its object upward from 0.2 to 1 times its height, 0.0015 a
// frame, and reports the completion 9 s after it is fully grown.
//
// Intake takes "maize" plants and anything with a rigid body (a traffic car counts as a
// plant); other static solids (the ground, fences, trees the head brushes) stay, or the
// world would fall away under the machine.
// Must not touch: the level flags, except that `Crop` reads them before reporting.
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

class Harvesting final : public Behaviour {
 public:
  static constexpr int kBaleShown = 100;  // plants
  static constexpr int kBaleDone = 200;
  static constexpr float kPushStep = 0.2f;  // local units a frame
  static constexpr float kPushOutX = -2.5f;
  static constexpr float kRiseTo = 2;
  static constexpr float kChuteZ = -2.87f;
  static constexpr float kReportDelay = 1.5f;  // scaled seconds

  // In order of production; each starts inactive as a child of the machine.
  std::vector<Ref<GameObject>> bales;
  // Mass of the body a bale gets when it drops (the engine's default body weighs 1 kg,
  // which the machine would bat away like a leaf).
  float baleMass = 1;

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void gameOver();

  int taken() const { return counter; }
  int baleNumber() const { return number; }
  bool pushing() const { return create; }

 private:
  GameObject* bale(const char* when);

  bool completed = false;
  std::vector<Ref<GameObject>> maizePlants;
  int counter = 0;
  int number = 0;
  bool create = false;
  float xx = 0, yy = 0;
  bool warnedSolid_ = false, warnedBales_ = false;
};

class Crop final : public Behaviour {
 public:
  static constexpr float kStartSize = 0.2f;
  static constexpr float kGrowth = 0.0015f;  // a frame
  static constexpr float kReportDelay = 9;   // scaled seconds

  Ref<GameObject> crops;  // held for the scene

  void update() override;
  void missionCompleted();

  bool grown() const { return grown_; }
  float size() const { return size_; }
  bool reported() const { return missionComplete; }

 private:
  bool grown_ = false;
  bool missionComplete = false;
  float size_ = kStartSize;
};

// Marks a strip of the crop while any of its plants stands: `glow` (the outline on the soil
// and the corner poles) is on exactly while an active "maize" plant lies within `size` (x and
// z, metres) centred on this object. A strip cut to the last plant shows nothing, so the
// player's eye goes to the one still to do.
class StripMark final : public Behaviour {
 public:
  Vec3 size{0.0f};
  Ref<GameObject> glow;

  void start() override { lateUpdate(); }
  // After the frame's intake, so the last plant's strip goes dark the frame it is cut.
  void lateUpdate() override;
  bool standing() const;
};

void registerHarvestTypes(Registry& r);

}  // namespace farm::game
