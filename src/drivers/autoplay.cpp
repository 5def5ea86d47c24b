/*
 * Picks a driver for a level, runs the level frame by frame and turns its ending into a
 * `LevelOutcome`. `playLevel` loads the scene and hands over to `runLevel`, which can also be
 * called alone on a scene already loaded. The loop steps the driver, runs one frame, then polls
 * `shownResult`, so a run ends on what the dialog shows or when the frames run out.
 */
#include "drivers/autoplay.h"

#include <cstdio>

#include "ads/adstest.h"
#include "drivers/animal_driver.h"
#include "drivers/cars_driver.h"
#include "drivers/excavator_driver.h"
#include "drivers/forklift_driver.h"
#include "drivers/novice.h"
#include "drivers/path_driver.h"
#include "drivers/spectator.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"

namespace farm::drivers {

namespace {
constexpr double kFrame = 1.0 / 60.0;
using game::GameController;
}  // namespace

std::unique_ptr<LevelDriver> driverFor(int level) {
  if (level == 0) return std::make_unique<TrailerDriver>();
  if (level == 1) return std::make_unique<PloughDriver>();
  if (level == 2) return std::make_unique<HarvestDriver>();
  if (level == 4) return std::make_unique<ExcavatorDriver>();
  if (level == 5) return std::make_unique<ForkliftDriver>();
  if (level == 6) return std::make_unique<CarsDriver>();
  if (level == 7) return std::make_unique<TrailerDriver>();
  if (level == 9) return std::make_unique<Spectator>();
  if (level == 3 || level == 8) return std::make_unique<AnimalDriver>();
  // Null is passed on by `noviceFor` and accepted by `runLevel`, which then plays with nobody at
  // the controls.
  return nullptr;
}

std::unique_ptr<LevelDriver> noviceFor(int level, uint32_t seed) {
  std::unique_ptr<LevelDriver> d = driverFor(level);
  if (!d) return nullptr;
  // The same seed and level repeat the same noise, while levels under one seed differ: seed 2 on
  // level 5 gives 15843.
  return std::make_unique<Novice>(std::move(d), seed * 7919u + static_cast<uint32_t>(level));
}

int shownResult(World& w) {
  if (!GameController::IsGameOver) return 0;
  GameObject* cam = w.find("Main Camera");
  auto* gc = cam ? cam->getComponent<GameController>() : nullptr;
  // The game-over flag alone is not enough: until the dialog is active this stays 0 and the run
  // goes on.
  if (!gc || !gc->GameOverDialoge || !gc->GameOverDialoge->activeInHierarchy()) return 0;
  return gc->handledResult();
}

LevelOutcome runLevel(World& w, LevelDriver* driver, long long maxFrames) {
  LevelOutcome o;
  o.level = w.buildIndex() - 3;
  const double frame = driver ? driver->frameSeconds() : kFrame;
  // Each level's driver starts with its hands off: an axis the last level's driver was
  // holding when that level ended (the desktop's steering) must not turn this level's wheel.
  ui::axis(w, "Horizontal", 0);
  ui::axis(w, "Vertical", 0);
  if (maxFrames < 0) {
    const auto& limits = GameController::TimerPerlevel;
    // The sign is checked before the cast, since a negative level would become a huge index. A
    // level outside the table gets 1000 s, so at 1/60 s a frame the cap is about 63600 frames.
    const int limit = o.level >= 0 && static_cast<size_t>(o.level) < limits.size() ? limits[static_cast<size_t>(o.level)] : 1000;
    maxFrames = static_cast<long long>((limit + 60) / frame);
  }
  const int scene = w.buildIndex();
  for (; o.frames < maxFrames; ++o.frames) {
    // Nobody drives while a full-screen ad covers the game.
    if (driver && !w.suspended()) driver->step(w);
    w.runFrame(frame);
    // Checked before the result, so another scene's dialog is not taken for this level's.
    if (w.buildIndex() != scene) break;  // something left the level
    if ((o.result = shownResult(w)) != 0) {
      // The break skips the loop's own increment, so the frame that showed the result is counted
      // here.
      ++o.frames;
      break;
    }
  }
  o.seconds = w.time().timeSinceLevelLoadAsDouble();
  if (driver && o.error.empty()) o.error = driver->failure();
  return o;
}

LevelOutcome playLevel(World& w, int level, LevelDriver* driver, long long maxFrames) {
  if (!w.loadSceneNow(level + 3)) {
    LevelOutcome o;
    o.level = level;
    o.error = "the scene of level " + std::to_string(level) + " did not load";
    return o;
  }
  if (!game::adstest::Instance()) game::createAdFacade(w);
  return runLevel(w, driver, maxFrames);
}

std::string describe(const LevelOutcome& o) {
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.1f", o.seconds);
  std::string s = "level " + std::to_string(o.level) + ": ";
  if (o.completed()) return s + "completed in " + secs + " s";
  // A driver error also lands here when the level was won, and then reads "failed (result 1)".
  s += "failed (result " + std::to_string(o.result) + ") at " + secs + " s";
  if (!o.error.empty()) s += " (" + o.error + ")";
  return s;
}

}  // namespace farm::drivers
