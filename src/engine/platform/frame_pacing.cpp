#include "engine/platform/frame_pacing.h"

#include <algorithm>

namespace farm::desktop {

double FrameLimiter::waitAfterFrame(double now) {
  if (!started_) {
    started_ = true;
    next_ = now;
  }
  next_ += period_;
  // Behind by more than a frame: start a fresh schedule from now instead of catching up.
  if (now > next_ + period_) next_ = now;
  return std::max(0.0, next_ - now);
}

double FrameClock::nextDt(double now) {
  if (fixed_) return step_;
  if (!started_) {
    started_ = true;
    last_ = now;
    return step_;
  }
  const double dt = std::clamp(now - last_, 0.0, kMaxStep);
  last_ = now;
  return dt;
}

}  // namespace farm::desktop
