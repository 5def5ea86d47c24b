/*
 * Runs the tutorial as a small state machine polled once a frame. buttontype says what kind of
 * control is being taught, while currentHelp indexes Buttons, arrows and Images alike, so those
 * lists must follow the order of the enum. Each finished step locks its control, calls advance()
 * to move the index, then sets the next state. A bad index or missing component raises SceneFault
 * with the name of what is absent.
 */
#include "frontend/help.h"

#include <string>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "missions/excavator.h"
#include "vehicle/camera_views.h"

namespace farm::game {

namespace {

template <class T>
T& at(const std::vector<T>& v, int i, const char* field) {
  if (i < 0 || static_cast<size_t>(i) >= v.size()) throw SceneFault(std::string(field) + "[" + std::to_string(i) + "]");
  return const_cast<T&>(v[static_cast<size_t>(i)]);
}

template <class C>
C& component(GameObject& o, const char* what) {
  C* c = o.getComponent<C>();
  if (!c) throw SceneFault(o.path() + " " + what);
  return *c;
}

}  // namespace

void Help::start() {
  buttontype = camera;
  // No level controller here: the camera button acts only once the level counts as started.
  GameController::isstarted = true;
  world().time().setTimeScale(1);
}

GameObject& Help::control(int i) const { return *at(Buttons, i, "Buttons"); }

ui::Scrollbar& Help::bar(int i) const {
  GameObject& o = control(i);
  ui::Scrollbar* b = o.getComponent<ui::Scrollbar>();
  if (!b) throw SceneFault(o.path() + " Scrollbar");
  return *b;
}

// Needs a following entry in arrows and Images: from index 5 of six it would hide the arrow, then
// throw on arrows[6].
void Help::advance() {
  at(arrows, currentHelp, "arrows")->setActive(false);
  ++currentHelp;
  at(arrows, currentHelp, "arrows")->setActive(true);
  renderImage->sprite = at(Images, currentHelp, "Images");
}

void Help::update() {
  const Input* in = world().get<Input>();
  if (in && in->keyUp("Escape")) {
    BackButton();
    // Leaving ends the frame here, so no step can finish and queue a second load.
    return;
  }
  steps();
}

void Help::BackButton() { world().loadScene(0); }

void Help::steps() {
  switch (buttontype) {
    case camera: {
      GameObject& button = control(currentHelp);
      const int presses = component<CameraScript>(button, "CameraScript").click;
      // Repainted in full each frame: 2 presses light dots 0 and 1 and dim the rest.
      for (size_t i = 0; i < dots.size(); ++i) dots[i]->color = static_cast<int>(i) < presses ? dotLit : dotDim;
      // At least, not exactly: two presses in one frame must not skip past the count.
      if (presses >= kCameraPresses) {
        component<ui::Button>(button, "Button").interactable = false;
        advance();
        buttontype = enginethrottle;
      }
      return;
    }
    case enginethrottle: {
      ui::Scrollbar& b = bar(currentHelp);
      b.interactable = true;
      // The throttle bar has no end flags of its own: both ends seen is the same test.
      throttleHigh_ = throttleHigh_ || b.value() >= kThrottleHigh;
      // The flags latch, so the ends may come in either order, frames apart: 0.97 now and 0.05
      // later completes the step.
      throttleLow_ = throttleLow_ || b.value() <= kThrottleLow;
      if (throttleHigh_ && throttleLow_) {
        b.interactable = false;
        advance();
        buttontype = bodyrotater;
      }
      return;
    }
    case bodyrotater:
    case elevator:
    case armbend:
    case scoob: {
      ui::Scrollbar& b = bar(currentHelp);
      b.interactable = true;
      const Scroller& s = component<Scroller>(control(currentHelp), "Scroller");
      if (!(s.isUpclicked && s.isDownclicked)) return;
      b.interactable = false;
      // The last control has no next arrow or picture, so it hides its own arrow instead of
      // calling advance().
      if (buttontype == scoob) {
        at(arrows, currentHelp, "arrows")->setActive(false);
        invoke("LoadLevel", kMenuDelay);
        // Without this state the next frame would test the bar again and could queue another load.
        buttontype = wait;
        return;
      }
      advance();
      // Relies on consecutive enum values: bodyrotater (2) leads to elevator (3), and armbend (4)
      // to scoob (5).
      buttontype = static_cast<ButtonsType>(buttontype + 1);
      return;
    }
    case wait: return;
  }
}

void Help::LoadLevel() { world().loadScene(0); }

// steps() passes "LoadLevel" to invoke as a string, so the two names must change together.
void registerHelpTypes(Registry& r) {
  r.add<Help, Behaviour>("Help")
      .field("Buttons", &Help::Buttons)
      .field("Images", &Help::Images)
      .field("renderImage", &Help::renderImage)
      .field("arrows", &Help::arrows)
      .field("dots", &Help::dots)
      .field("dotLit", &Help::dotLit)
      .field("dotDim", &Help::dotDim)
      .method("LoadLevel", &Help::LoadLevel)
      .method("BackButton", &Help::BackButton);
}

}  // namespace farm::game
