// The scripted player of the excavator level. Through the drag bars only (drag_bar.h) it
// swings the body over a heap, lowers the boom and arm until the bucket shows its load,
// lifts it, swings over the dumper's bed until the load is gone, as many times as the level
// asks; then, once the dumper's panel shows, it drives the dumper into the parking spot with
// the pedals and the wheel (hand.h) and holds the handbrake.
//
// Closed loop on what a player sees: the parts' angles, whether the bucket shows sand or
// dirt, where the parking spot is. As a novice it finds the heaps and the bed where it sees
// them and, its hand being late, pushes a bar in short goes once a part is near its mark.
// Angles in degrees, signed within (-180, 180].
// Must not touch: the game's state.
#pragma once

#include <map>
#include <string>

#include "drivers/drag_bar.h"
#include "drivers/hand.h"
#include "drivers/level_driver.h"
#include "drivers/reflexes.h"

namespace farm::drivers {

class ExcavatorDriver final : public LevelDriver {
 public:
  enum class Phase { Waiting, Lift, SwingToHeap, Dig, LiftFull, SwingToBed, Dump, Drive, Holding, Done };

  float sandYaw = 0;      // body yaw over the sand heap
  float dirtYaw = -60;    // over the dirt heap: loads alternate between the two
  float bedYaw = 90;      // body yaw over the dumper's bed
  float carryBoom = -16;  // boom angle while swinging (bucket high)
  float digBoom = 24;     // the boom's lowest aim at a heap
  float digArm = 30;      // then the arm's
  float cruise = 6;       // m/s in the dumper

  void playAsNovice(Reflexes& r) override;
  Phase phase() const { return phase_; }
  int emptied() const { return emptied_; }

 protected:
  void play(World& w) override;
  void ended(World& w) override;
  void paused(World& w) override;
  void fail(const std::string& why) override;

 private:
  // Holds the part's bar towards `target` degrees; true once the part is there (bar let go).
  bool aim(World& w, const std::string& part, const std::string& bar, float target);
  void drive(World& w);
  // Where the heaps and the bed are seen, as body yaws.
  void lookAround(World& w);
  BarHand bar_;
  Reflexes* reflexes_ = nullptr;
  bool looked_ = false;
  struct Nudge {
    double until = 0, lookAgain = 0;
    float angle = 0, speed = 0;  // the part's last angle seen and its fastest speed seen
    double seenAt = -1;
    bool far = false;  // held on since far off
  };
  std::map<std::string, Nudge> nudges_;  // by bar
  Hand hand_{"Canvas/Controls/Dumper"};
  Phase phase_ = Phase::Waiting;
  int emptied_ = 0;
  int waitFrames_ = 0;
};

}  // namespace farm::drivers
