// Delayed mission reports that a pause must not lose. A pause can land in the very frame a
// report's delayed call comes due (the press is read after the frame's clock has moved),
// and a report that just returned while paused would drop a completion for good. Call
// `deferWhilePaused(*this, "methodName")` first thing in the delayed method, after the
// checks that should still drop it (already reported, level over): while the game is
// paused it schedules the same method again and returns true, so the method returns; the
// new call stands still with scaled time and runs just after the resume.
// Must not touch: the level flags (it only reads the pause flag).
#pragma once

#include <string_view>

#include "engine/core/object.h"

namespace farm::game {

// Scaled seconds after the resume at which the deferred report runs: one physics step.
inline constexpr float kPausedReportRetry = 0.02f;

bool deferWhilePaused(Behaviour& self, std::string_view method);

}  // namespace farm::game
