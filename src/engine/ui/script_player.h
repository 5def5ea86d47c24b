// Scripted input: the driver vocabulary (press, release, tap an element by object path;
// touch, key, axis) that scripts, scripted drivers and tests share, and the ScriptPlayer
// Subsystem that applies an `--input` script (engine/input/input_script.h) frame by frame.
//
// press/release/tap act like a finger at the element's centre, through the same
// hit-testing: a touch with the next free finger id, whatever the platform. The element must
// have a RectTransform, be active in the hierarchy and, when it is a Button or Scroll bar,
// take pointers (interactable, nothing above it switched off); otherwise the press is
// refused. It need not be the one hit (something on top of it takes the press, as it would
// from a finger).
// A tap releases one frame after the press has been dispatched.
//
// ScriptPlayer: each action runs at the start of the first frame whose scene frame number
// (Time::frameInScene) reaches the action's frame, in order. A press, release or tap of a
// path that the loaded scene does not have ends the run: failed() turns true, failure()
// names the action index and path, and the application is asked to quit.
// Needs Input and EventSystem on the World (installUi adds them).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"

namespace farm::ui {

// Each returns false and fills `error` (when given) if the path has no object or no
// RectTransform, press and tap also if it is hidden or not interactable, or the World lacks
// Input or EventSystem.
bool press(World& world, std::string_view path, std::string* error = nullptr);
bool release(World& world, std::string_view path, std::string* error = nullptr);
bool tap(World& world, std::string_view path, std::string* error = nullptr);
// Moves the pointer a press() of `path` holds to `position` (a drag); false if none holds it.
bool moveHeld(World& world, std::string_view path, Vec2 position, std::string* error = nullptr);
void touch(World& world, int fingerId, TouchPhase phase, Vec2 position);
void key(World& world, std::string_view name, bool down);
void axis(World& world, std::string_view name, float value);
// The screen centre of the element at `path`; false if there is none.
bool elementCentre(World& world, std::string_view path, Vec2& out);

class ScriptPlayer final : public Subsystem {
 public:
  explicit ScriptPlayer(InputScript script);

  bool failed() const { return failed_; }
  std::string failure() const { return failure_; }
  // Every action has run (or the run failed).
  bool finished() const { return failed_ || next_ >= script_.actions.size(); }

  // Applies the actions due this frame; runs once per frame whoever calls it first (the
  // EventSystem calls it before dispatching, so the order of Subsystems does not matter).
  void step(World& world);
  void beginFrame(World& world) override { step(world); }
  void sceneLoaded(World& world) override;

 private:
  bool apply(World& world, const ScriptAction& a, size_t index);
  InputScript script_;
  size_t next_ = 0;
  int scene_ = 0;
  bool loadSeen_ = false;
  long long lastStepFrame_ = -1;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace farm::ui
