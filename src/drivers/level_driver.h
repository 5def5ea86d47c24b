// A driver of one level: the frame runner calls step() before each frame, and the driver
// acts through the player's controls only.
//
// The gate every level's driver keeps is step() here: nothing on the scene's first frame
// (the level flags are class-wide and still the last level's then) nor once the driver
// has stopped; once, on the first frame the level is over, ended() and a stop; each frame
// while paused, paused(); every other frame, play(), the driver's own step (the objective
// may still show: a driver waits for it where it has to). A driver that wraps another's
// hands (the novice) replaces step() whole.
//
// Owns only the stop and the first failure. Must not touch: the game's state.
#pragma once

#include <string>

#include "engine/core/world.h"

namespace farm::drivers {

class Reflexes;

class LevelDriver {
 public:
  virtual ~LevelDriver() = default;
  virtual void step(World& w);
  // Why the driver could not act (a control missing from the scene), or empty.
  virtual std::string failure() const { return failure_; }
  // Seconds of game time a frame of its run takes.
  virtual double frameSeconds() const { return 1.0 / 60.0; }
  // Plays from here on as a new player (novice.h): its hands go through `r`, and it aims
  // only at what the screen shows.
  virtual void playAsNovice(Reflexes& r) { (void)r; }

 protected:
  virtual void play(World& w) { (void)w; }
  // The level is over: every finger comes off the controls.
  virtual void ended(World& w) { (void)w; }
  // The pause dialog covers the controls under the fingers.
  virtual void paused(World& w) { (void)w; }
  // Keeps the first reason and stops: the driver acts no more this level.
  virtual void fail(const std::string& why);
  bool stopped() const { return stopped_; }

 private:
  bool stopped_ = false;
  std::string failure_;
};

}  // namespace farm::drivers
