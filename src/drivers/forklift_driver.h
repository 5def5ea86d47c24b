// Level 5's scripted player: through the pedals, the wheel and the lift buttons only, it
// takes the bales one by one from the west: drives straight onto the pallet with the forks
// low, lifts, backs out a little and swings round backwards at full lock, then drives a
// quarter turn up to the bale's place on the trolley with the load raised, lowers it onto
// the bolsters, and the same way back to the next pallet. It steers by pursuit along each
// forward leg; where it has to be in line (a pallet, a slot) the leg ends in a straight
// run-in. With a load on the forks it gathers speed gently and eases off when it sees the
// load slide out along the tines (it lags behind a forklift that backs away hard); a load
// that falls off all the same ends its play, saying where.
//
// As a novice it drives slower, steers for where the forklift will be when its late hand
// acts, stops with the handbrake rather than the other pedal (which a late foot would hold
// on into the other way), puts the load over its place where it sees it on the forks, and
// lets the lift overshoot rather than chase it.
//
// Units: metres, m/s. Must not touch: the game's state.
#pragma once

#include <string>
#include <vector>

#include "drivers/hand.h"
#include "drivers/level_driver.h"
#include "drivers/reflexes.h"
#include "engine/core/math.h"
#include "engine/vehicles/vehicles.h"

namespace farm::game {
class Lift;
}

namespace farm::drivers {

class ForkliftDriver final : public LevelDriver {
 public:
  float cruise = 5.0f;        // m/s between the pallets and the trolley
  float creep = 2.0f;         // m/s on a run-in
  float reach = 1.95f;        // from the forklift's origin forward to a centred load
  float carry = 0;            // lift height while a bale rides from its pallet
  float over = 0.3f;          // lift height that clears the trolley's bolsters
  float backOff = 1.8f;       // metres backed straight out of a pallet, the load clear of the next bale
  float trolleyBackOff = 2;   // metres backed straight from the trolley, the forks out from under the load
  float loadedBack = 3.0f;    // m/s at most, backing out with a bale on the forks
  float loadedCruise = 4.5f;  // m/s at most with a bale on the forks
  float swingLead = 24;       // degrees short of square the wheel is let go on a swing
  float noviceSwingLead = 20;
  // How far off the pallet's middle and turned from its line the forks may end a run-in.
  float slack = 0.25f;   // metres
  float skewSlack = 12;  // degrees

  void playAsNovice(Reflexes& r) override;

 protected:
  void play(World& w) override;
  void ended(World& w) override;

 private:
  enum class Phase {
    ToPallet,
    Realign,
    Lifting,
    BackFromPallet,
    SwingFromPallet,
    ToTrolley,
    RealignTrolley,
    Lowering,
    BackFromTrolley,
    SwingFromTrolley,
    Done
  };
  struct Bale {
    GameObject* object;
    Vec3 pallet, slot;
  };
  void plan(World& w, GameObject& vehicle);
  // One a phase, each run once a frame while its phase lasts.
  void toPallet(World& w, GameObject& vehicle, game::Lift& lift);
  void realign(World& w, GameObject& vehicle);
  void lifting(World& w, GameObject& vehicle, game::Lift& lift);
  void backFromPallet(World& w, GameObject& vehicle, game::Lift& lift);
  void swingFromPallet(World& w, GameObject& vehicle, game::Lift& lift);
  // `top` while the load lets it go that fast yet: from a standstill its speed grows
  // kLoadedAccel a second at most, and drops while the load slides.
  float gently(GameObject& vehicle, game::Lift& lift, float top);
  // How far ahead of the carriage the load sits along the forks.
  float seat(GameObject& vehicle, game::Lift& lift) const;
  // True (and the driver failed, saying where the load is) once it is off the forks.
  bool loadLost(World& w, GameObject& vehicle, game::Lift& lift);
  void toTrolley(World& w, GameObject& vehicle, game::Lift& lift);
  void realignTrolley(World& w, GameObject& vehicle);
  // From the forklift's origin forward to where the load is to go down.
  float loadReach(GameObject& vehicle) const;
  void lowering(World& w, GameObject& vehicle, game::Lift& lift);
  void backFromTrolley(World& w, GameObject& vehicle, game::Lift& lift);
  void swingFromTrolley(World& w, GameObject& vehicle);
  void startLeg(GameObject& vehicle, std::vector<Vec3> points);
  // Follows the leg; true once past its end.
  bool follow(World& w, GameObject& vehicle, bool creepAtEnd, float top);
  bool backUp(World& w, GameObject& vehicle, float top, float distance, float turn = 0);
  // A quarter turn backwards at full lock, the nose towards `target`'s side.
  void startSwing(GameObject& vehicle, Vec3 target);
  // True once square to the way to the target and standing.
  bool swing(World& w, GameObject& vehicle, float top);
  void stopHere(World& w, const VehicleController& vc);
  // `down`: all the way, where a load is to be let down (else a new player leaves a
  // load carried a little high where it is).
  void liftTo(World& w, game::Lift& lift, float height, bool down = false);

  Hand hand_;
  Foresight eye_, turnEye_;
  Reflexes* reflexes_ = nullptr;
  float heading_ = 0, lastYaw_ = 0;  // degrees, unwrapped
  std::vector<Bale> bales_;
  size_t bale_ = 0;
  Phase phase_ = Phase::ToPallet;
  std::vector<Vec3> leg_;
  size_t seg_ = 0;
  Vec3 backFrom_{0.0f};
  Vec3 swingTo_{1, 0, 0};
  float swingTurn_ = 0;
  std::string held_;  // the lift button the hand holds, or empty
  bool planned_ = false;
  bool freeing_ = false;                              // raising forks caught in the trolley's deck
  float gentle_ = 0;                                  // m/s the load allows so far
  static constexpr float kLoadedAccel = 2.5f;         // m/s a second
  static constexpr float kSlide = 0.3f;               // metres a load may slide out from where it was lifted
  float seated_ = 0;                                  // where the load sat once lifted
  int settle_ = 0;                                    // frames the lifted load has had to settle on the forks
  static constexpr float kNoviceLiftSlack = 0.6f;     // metres off the wanted height it accepts
  static constexpr float kNoviceBrakeFloor = 1.0f;    // m/s: slower, it brakes no more
  static constexpr float kNoviceTrolleySlack = 0.8f;  // metres off the place it still lowers the load
  static constexpr float kNoviceLowest = -0.2f;       // lift height it lowers an unplaced load to
  // A new player goes in once the tines are seen inside the pallet's opening, with room
  // to spare either side.
  static constexpr float kNovicePalletSlack = 0.4f;  // metres
  static constexpr float kNovicePalletSkew = 15;     // degrees
  int stuck_ = 0;                                    // frames pushing at a standstill on a run-in
  int forksStuck_ = 0;                               // frames pushing back from the trolley at a standstill
};

}  // namespace farm::drivers
