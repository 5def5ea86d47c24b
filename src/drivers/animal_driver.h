// The scripted player of the animal missions. A finger held on the on-screen joystick walks
// the animal as a player would: it turns on the spot towards the next point when that lies
// well off its facing, walks and turns when a little off, walks straight when ahead. The
// points come from what the player sees: a run-up in line with the ramp, its foot, its top,
// the target marker (unloading: the other way round, from the bed). Off the ground (a walk
// keeps the animal's height) it lets go for a frame so the animal drops. Once the loaded rig's
// driving controls show, the trailer driver takes over for the route and the parking; an
// unloading waits for its result.
//
// Reads the animal, its marker and the ramp through the scene's LoadAnimal (their places
// only). Units: metres, degrees. Must not touch: the game's state.
#pragma once

#include <string>
#include <vector>

#include "drivers/reflexes.h"
#include "drivers/trailer_driver.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace farm::game {
class LoadAnimal;
}

namespace farm::drivers {

class AnimalDriver final : public LevelDriver {
 public:
  enum class Phase { Waiting, Walking, Driving, Done };

  float reach = 0.35f;    // a point counts as reached this close
  float turnOnSpot = 30;  // degrees off the facing: turn without walking
  float aligned = 2;      // degrees off the facing: walk straight
  int stuckFrames = 180;  // no headway with the stick pushed: give up

  AnimalDriver();
  void step(World& w) override;
  std::string failure() const override;
  void playAsNovice(Reflexes& r) override;
  Phase phase() const { return phase_; }
  // The driver of the loaded rig's route and parking.
  TrailerDriver& route() { return drive_; }

 protected:
  void play(World& w) override;
  void ended(World& w) override;
  // The pause hides the joystick under the finger; it goes down again after.
  void paused(World& w) override { lift(w); }
  void fail(const std::string& why) override;

 private:
  bool plan(World& w, const game::LoadAnimal& load);
  void push(World& w, const GameObject& pad, Vec2 stick);
  void pushNow(World& w, const GameObject& pad, Vec2 stick);
  struct Push {
    Ref<GameObject> pad;
    Vec2 stick{0.0f};
    bool operator==(const Push& o) const { return stick == o.stick; }
  };
  Reflexes* reflexes_ = nullptr;
  Late<Push> late_;
  Vec2 gain_{1.0f};
  double gainUntil_ = 0;
  void lift(World& w);

  static constexpr int kFinger = 7;  // clear of the pedal and wheel fingers
  Phase phase_ = Phase::Waiting;
  std::vector<Vec3> points_;
  size_t next_ = 0;
  bool down_ = false;
  Vec2 at_{0.0f};
  Vec3 last_{0.0f};
  int still_ = 0;
  TrailerDriver drive_;
};

}  // namespace farm::drivers
