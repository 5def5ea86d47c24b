/*
 * Picks at most one hook per frame from the game's flags, with game over winning over pause.
 */
#include "drivers/level_driver.h"

#include "level/game_controller.h"

namespace farm::drivers {

using game::GameController;

void LevelDriver::step(World& w) {
  if (stopped_ || w.time().frameInScene() == 0) return;
  if (GameController::IsGameOver) {
    // Latched before the call, so ended() cannot run twice.
    stopped_ = true;
    return ended(w);
  }
  if (GameController::IsGamePaused) return paused(w);
  play(w);
}

void LevelDriver::fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
  stopped_ = true;
}

}  // namespace farm::drivers
