/*
 * Puts a method that came due during a pause back on the scaled-time schedule.
 */
#include "level/delayed_report.h"

#include "level/game_controller.h"

namespace farm::game {

bool deferWhilePaused(Behaviour& self, std::string_view method) {
  if (!GameController::IsGamePaused) return false;
  self.invoke(method, kPausedReportRetry);
  return true;
}

}  // namespace farm::game
