// Playing levels with the built-in drivers: load a level's scene, step its driver before
// every headless frame (1/60 s, or the driver's own frame), and read the result off the result dialog, as a player
// would. Used by `farm --headless --autoplay` and the play-through tests.
// Must not touch: the progress store (the level's own code writes it).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "drivers/level_driver.h"
#include "engine/core/world.h"

namespace farm::drivers {

struct LevelOutcome {
  int level = 0;
  int result = 0;      // 1 completed, 2 game over, 3 crashed; 0 none within the frames
  double seconds = 0;  // scene time at the result (or when the run stopped)
  long long frames = 0;
  std::string error;  // the scene did not load, or the driver could not act

  bool completed() const { return result == 1 && error.empty(); }
};

// The driver of level `level`, or null when the build has none for it.
std::unique_ptr<LevelDriver> driverFor(int level);
// That driver played as a new player (novice.h), its noise drawn from `seed` and the level.
std::unique_ptr<LevelDriver> noviceFor(int level, uint32_t seed);

// Loads level `level` (build index level + 3) and runs frames until its result or
// `maxFrames` (by default the level's limit and a minute more). With a null driver
// nobody touches the controls.
LevelOutcome playLevel(World& w, int level, LevelDriver* driver, long long maxFrames = -1);
// After a load: runs the loaded level until its result or `maxFrames`.
LevelOutcome runLevel(World& w, LevelDriver* driver, long long maxFrames = -1);

// "level 0: completed in 74.3 s" or "level 0: failed (result 2) at 1000.0 s".
std::string describe(const LevelOutcome& o);

// The result shown by the level's dialog, 0 while none is shown.
int shownResult(World& w);

// A driver inside a frame loop that is not ours (the desktop window): steps it at the end
// of each frame, which is where the headless loop steps it too (before the next frame).
class DriverPlayer final : public Subsystem {
 public:
  explicit DriverPlayer(std::unique_ptr<LevelDriver> driver) : driver_(std::move(driver)) {}
  void endFrame(World& w) override {
    if (driver_ && !w.suspended()) driver_->step(w);
  }

 private:
  std::unique_ptr<LevelDriver> driver_;
};

}  // namespace farm::drivers
