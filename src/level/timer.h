// The mission timer: counts the time spent in a mission scene on the scene clock (scaled
// seconds since the scene loaded, read as float and widened to double), shows the time
// left of the level's limit on "TimerText" as "<minutes> : <seconds>", stores the elapsed
// whole seconds under "Seconds" every frame, and sends "GameOverMessage" 2 to "Main Camera"
// when the limit is reached while the level is not over.
//
// Created by the level controller on an object named "Timer" and destroyed with the scene.
// All times start at -1 and are seconds. The display and "Seconds" use the elapsed time
// left by the previous frame's Toggle, so they lag the clock by one frame.
// Must not touch: the level flags (it only reads IsGameOver and TimerPerlevel).
#pragma once

#include <string>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

// The countdown's text for `remaining` seconds: minutes and seconds truncated toward
// zero, no padding ("1 : 40", "0 : -1").
std::string timerText(int remaining);
// Elapsed seconds as the display and the store count them: narrowed to float, then
// rounded to the nearest whole number with halves to the even neighbour.
int roundSeconds(double seconds);

class Timer final : public Behaviour {
 public:
  double start_ = -1.0;  // clock value at which counting began ("start")
  double startTime = -1.0;
  double seconds = -1.0;
  bool isStarted = false;
  double start_paused_seconds = -1.0;
  double paused_seconds = -1.0;
  bool isPaused = false;
  float timeDelay = 0.0f;
  Ref<GameObject> TimerDispaly;
  float temp = 0.0f;

  // The at-start operation; the level controller also calls it directly.
  void start() override;
  void update() override;

  void reset();
  void SetTimeDuration(float t);
  void pause();
  void resume();
  bool Toggle();
  int GetElapsedTime();
  float GetElapsedSeconds();
  void Increment(float t);
  void Decrement(float t);

 private:
  double now() const;
  double elapsed() const { return now() - start_ - paused_seconds; }
};

void registerTimerTypes(Registry& r);

}  // namespace farm::game
