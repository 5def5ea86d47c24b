// Frame pacing of the desktop loop, kept free of SDL so tests drive it with a fake clock:
// the 60 Hz limiter, the frame time the World gets, and the pause rule (minimised, or focus
// lost after the window had it).
//
// Units: seconds on a monotonic clock.
#pragma once

namespace farm::desktop {

// Spaces frame starts `period` apart. A frame that ran long moves the schedule rather than
// causing a burst of short frames to catch up.
class FrameLimiter {
 public:
  explicit FrameLimiter(double period = 1.0 / 60.0) : period_(period) {}
  // Called when a frame is done; returns how long to sleep before the next one starts.
  double waitAfterFrame(double now);
  void reset() { started_ = false; }
  double period() const { return period_; }

 private:
  double period_;
  double next_ = 0;
  bool started_ = false;
};

// The dt handed to World::runFrame: the fixed step (1/60 s unless given), or the clock's step capped so a stall
// (a debugger, a slow disk) does not throw the game forward.
class FrameClock {
 public:
  static constexpr double kFixed = 1.0 / 60.0;
  static constexpr double kMaxStep = 0.1;
  explicit FrameClock(bool fixed, double step = kFixed) : fixed_(fixed), step_(step) {}
  double nextDt(double now);
  // Forget the last tick (after a pause, so the paused time is not a frame).
  void restart() { started_ = false; }

 private:
  bool fixed_;
  double step_;
  double last_ = 0;
  bool started_ = false;
};

// Time stands still while the window is minimised or after it lost focus. A window that
// never had focus (Xvfb without a window manager) runs.
class PauseRule {
 public:
  void focusGained() { focusLost_ = false; }
  void focusLost() { focusLost_ = true; }
  void minimised() { minimised_ = true; }
  void restored() { minimised_ = false; }
  bool paused() const { return focusLost_ || minimised_; }

 private:
  bool focusLost_ = false;
  bool minimised_ = false;
};

}  // namespace farm::desktop
