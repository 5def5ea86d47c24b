/*
 * Counts a mission's time from the scene clock and ends the level when it runs out. Elapsed time
 * is the clock minus start_ and the total paused time, so a pause needs no work per frame. Each
 * update() shows and stores the last reading in `seconds`, then Toggle() refreshes it and tests it
 * against timeDelay. The countdown uses TimerPerlevel, so it meets zero at the end only when
 * timeDelay holds the same limit.
 */
#include "level/timer.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "level/progress_store.h"
#include "level/scene_camera.h"

namespace farm::game {

std::string timerText(int remaining) {
  const int minutes = remaining / 60;
  const int secs = remaining - 60 * minutes;
  return std::to_string(minutes) + " : " + std::to_string(secs);
}

// 2.5 gives 2 and 3.5 gives 4.
int roundSeconds(double seconds) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  return static_cast<int>(std::nearbyint(static_cast<float>(seconds)));
}

double Timer::now() const { return static_cast<double>(world().time().timeSinceLevelLoad()); }

void Timer::start() {
  TimerDispaly = world().find("TimerText");
  TimerDispaly.setLabel("TimerDispaly (\"TimerText\")");
  reset();
  start_ = now();
  // Set after reset(), which clears it.
  isStarted = true;
  isPaused = false;
}

void Timer::reset() {
  isPaused = false;
  isStarted = false;
  start_paused_seconds = 0;
  paused_seconds = 0;
  startTime = 0;
  start_ = now();
}

void Timer::SetTimeDuration(float t) { timeDelay = t; }

void Timer::pause() {
  isPaused = true;
  start_paused_seconds = now();
}

// Pausing at 20 and resuming at 50 adds 30, so at clock 60 with start_ at 0 the elapsed time is
// 30. It needs a pause() before it, which sets the point counted from.
void Timer::resume() {
  isPaused = false;
  paused_seconds += now() - start_paused_seconds;
}

bool Timer::Toggle() {
  if (isPaused) return false;
  const double e = elapsed();
  seconds = e;
  // startTime is 0 after reset(), so the first true comes at timeDelay; moving it to e makes the
  // next one wait a further timeDelay.
  if (e - startTime >= timeDelay) {
    startTime = e;
    return true;
  }
  return false;
}

// Drops the fraction where roundSeconds() rounds: 9.7 is 9 here and 10 there.
int Timer::GetElapsedTime() {
  if (!isPaused) seconds = elapsed();
  return static_cast<int>(seconds);
}

float Timer::GetElapsedSeconds() {
  if (!isPaused) seconds = elapsed();
  return static_cast<float>(seconds);
}

void Timer::Increment(float t) {
  start_ += t;
  if (start_ > now()) reset();
}

void Timer::Decrement(float t) {
  start_ -= t;
  if (start_ < 0) reset();
}

void Timer::update() {
  const int k = world().buildIndex() - 3;
  if (k < 0 || k >= static_cast<int>(GameController::TimerPerlevel.size()))
    throw std::out_of_range("Timer: build index " + std::to_string(world().buildIndex()) +
                            " is not a mission scene (3 to 12); TimerPerlevel has no limit for it");
  const int limit = GameController::TimerPerlevel[static_cast<size_t>(k)];
  const int remaining = limit - roundSeconds(seconds);
  temp = static_cast<float>(remaining);
  auto* text = TimerDispaly->getComponent<ui::Text>();
  if (!text) throw SceneFault("TimerDispaly (\"TimerText\" has no Text)");
  text->text = timerText(remaining);
  ProgressStore store(world());
  store.setInt(keys::Seconds, roundSeconds(seconds));
  // Toggle() stands first so that `seconds` is refreshed even once the level is over.
  if (Toggle() && !GameController::IsGameOver) {
    GameController::sayCause(Cause::TimeUp, "Time is up");
    sendResult(world(), 2);
    // Replaces the value written above, which came from the reading before this frame's Toggle().
    store.setInt(keys::Seconds, roundSeconds(seconds));
  }
}

void registerTimerTypes(Registry& r) {
  r.add<Timer, Behaviour>("Timer")
      .field("timeDelay", &Timer::timeDelay)
      .field("TimerDispaly", &Timer::TimerDispaly)
      .required()
      .method("reset", &Timer::reset)
      .method("SetTimeDuration", &Timer::SetTimeDuration)
      .method("pause", &Timer::pause)
      .method("resume", &Timer::resume);
}

}  // namespace farm::game
