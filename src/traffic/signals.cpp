/*
 * Runs the same timed light cycle twice: once with a picture for the player and traffic, once as a
 * silent check that ends the level. In both behaviours start() enters red, and each phase method
 * sets the flags and schedules the next with invoke, giving a loop of 8 + 1.5 + 13 = 22.5 s. The
 * trigger callbacks react to the player's colliders alone. Changing a delay or a first phase in
 * one behaviour but not the other would put the check out of step with the picture.
 */
#include "traffic/signals.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"

namespace farm::game {
namespace {

constexpr const char* kPlayerTag = "Truck";

bool isPlayer(const Collider& c) { return c.gameObject().compareTag(kPlayerTag); }

}  // namespace

void SignalController::start() {
  ui::Image& image = *signal;  // without an image the light never starts
  image.setEnabled(false);
  // The alpha is saved once, before any dimming. update() computes from this saved value, so
  // repeated blinks cannot fade the picture further and further.
  litAlpha_ = image.color.a;
  // Traffic recognises red by the sprite object itself; another red picture would let every
  // car drive through without a word.
  if (redSignal != world().resources().load<ui::Sprite>("Help/Red"))
    Log::warning("SignalController on \"" + gameObject().path() +
                 "\": redSignal is not the \"Help/Red\" sprite, so no traffic car stops for this light");
  red = yellow = green = false;
  isRed();
}

void SignalController::update() {
  if (ui::Image* image = signal.get()) image->color.a = greenBlinkDark() ? litAlpha_ * 0.2f : litAlpha_;
}

bool SignalController::greenBlinkDark() const {
  if (!green) return false;
  const double into = world().time().time() - greenAt_;
  if (into < kGreenTime - kGreenWarning) return false;
  // Blinking starts 10 s into the green, and each 0.5 s period is lit first, then dark. At 10.1 s
  // the remainder is 0.1, so lit; at 10.3 s it is 0.3, at least 0.25, so dark.
  return std::fmod(into - (kGreenTime - kGreenWarning), kBlinkPeriod) >= kBlinkPeriod / 2;
}

void SignalController::isRed() {
  red = true, yellow = false, green = false;
  if (ui::Image* image = signal.get()) image->sprite = redSignal;
  // The next phase is named by a string, which has to match a method name registered at the end of
  // the file.
  invoke("isYellow", kRedTime);
}

void SignalController::isYellow() {
  yellow = true, red = false, green = false;
  if (ui::Image* image = signal.get()) image->sprite = yellowSignal;
  invoke("isGreen", kYellowTime);
}

void SignalController::isGreen() {
  green = true, red = false, yellow = false;
  greenAt_ = world().time().time();
  if (ui::Image* image = signal.get()) image->sprite = greenSignal;
  invoke("isRed", kGreenTime);
}

void SignalController::onTriggerEnter(Collider& other) {
  // Traffic counts red only while this picture is enabled, so showing or hiding it also changes
  // whether cars hold at the light.
  if (isPlayer(other)) signal->setEnabled(true);
}

void SignalController::onTriggerExit(Collider& other) {
  if (isPlayer(other)) signal->setEnabled(false);
}

void PassCheck::start() {
  red = yellow = green = gameOver = false;
  isRed();
}

void PassCheck::isRed() {
  red = true, yellow = false, green = false;
  invoke("isYellow", kRedTime);
}

void PassCheck::isYellow() {
  yellow = true, red = false, green = false;
  invoke("isGreen", kYellowTime);
}

void PassCheck::isGreen() {
  green = true, red = false, yellow = false;
  invoke("isRed", kGreenTime);
}

void PassCheck::onTriggerEnter(Collider& other) {
  // Yellow counts as an offence too, since only green lets the player pass. gameOver stays set
  // until start() runs again, so further entries report nothing.
  if (!isPlayer(other) || green || gameOver) return;
  gameOver = true;
  // One flag is set at a time once the cycle runs, so a light that is neither green nor red here
  // must be yellow.
  GameController::sayCause(Cause::RedLight,
                           red ? "You drove through a red light" : "You drove through on yellow: wait for green");
  sendResult(world(), kCrashed);
}

void registerSignalTypes(Registry& r) {
  r.add<SignalController, Behaviour>("SignalController")
      .field("signal", &SignalController::signal)
      .field("redSignal", &SignalController::redSignal)
      .field("yellowSignal", &SignalController::yellowSignal)
      .field("greenSignal", &SignalController::greenSignal)
      .method("isRed", &SignalController::isRed)
      .method("isYellow", &SignalController::isYellow)
      .method("isGreen", &SignalController::isGreen);
  r.add<PassCheck, Behaviour>("PassCheck")
      .method("isRed", &PassCheck::isRed)
      .method("isYellow", &PassCheck::isYellow)
      .method("isGreen", &PassCheck::isGreen);
}

}  // namespace farm::game
