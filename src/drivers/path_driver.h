// A scripted driver that follows a path on the ground: through the player's controls only
// (hand.h) it waits for the objective to end, then keeps the vehicle on the polyline with a
// pursuit rule (the steer of the circle through a point a little ahead on the path),
// slower the more it has to turn, and stops with the handbrake at the path's end. Levels
// whose mission is a drive along a plan (ploughing lanes, harvest rows) build one from
// what the player sees in the scene. As a novice, at the path's end it looks again and
// drives a fresh plan for what is still undone (a strip it missed), backing towards it first
// when it lies behind.
//
// Units: metres, m/s, degrees. Must not touch: the game's state.
#pragma once

#include <vector>

#include "drivers/hand.h"
#include "drivers/level_driver.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace farm::drivers {

class PathDriver : public LevelDriver {
 public:
  float cruise = 6;  // m/s on a straight
  float corner = 3;  // m/s when the path turns hard
  float wheelbase = 2.6f;

  void playAsNovice(Reflexes& r) override;
  bool finished() const { return done_; }

 protected:
  void play(World& w) override;
  void ended(World& w) override { hand_.letGo(w); }
  void paused(World& w) override;
  void fail(const std::string& why) override;
  // Called once, on the first frame of play: the path to drive, from the vehicle's place.
  virtual std::vector<Vec3> plan(World& w, GameObject& vehicle) = 0;
  // Each frame after the end of the path until the level ends.
  virtual void atEnd(World& w, GameObject& vehicle);
  // Straight lanes at `xs`, driven in that order, alternately north and south (the first
  // north when `north`), from `before` short of one end to `after` past the other, joined by
  // half circles on the headland.
  static std::vector<Vec3> lanes(const std::vector<float>& xs, float zLow, float zHigh, bool north, float before, float after);
  Hand hand_;

 private:
  void follow(World& w, GameObject& vehicle);
  std::vector<Vec3> path_;
  size_t seg_ = 0;
  bool planned_ = false, done_ = false, paused_ = false;
  bool novice_ = false;
  static constexpr int kReplans = 3;    // goes back for what is left at most this often
  static constexpr float kBackUp = 40;  // metres at most backed towards what is left
  int replans_ = 0;
  bool backing_ = false;
  Vec3 backFrom_{0.0f};
};

// Level 1: the lanes of the field's patches, every other one on the way across and the
// rest on the way back, so each turn at a headland spans two lanes or more.
class PloughDriver final : public PathDriver {
 public:
  PloughDriver();

 protected:
  std::vector<Vec3> plan(World& w, GameObject& vehicle) override;
};

// Level 2: the header through each strip of maize in turn.
class HarvestDriver final : public PathDriver {
 public:
  HarvestDriver();

 protected:
  std::vector<Vec3> plan(World& w, GameObject& vehicle) override;
};

}  // namespace farm::drivers
