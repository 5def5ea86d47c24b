// The control panel's pedals: `Drive` wires the accelerator, reverse pedal and handbrake
// buttons of the level's panel to the vehicle's standard-input component, once, when it
// starts (a vehicle enabled later is wired then).
//
// Entries are appended to the buttons' event triggers and never removed, so a panel shared
// by several vehicles drives every wired one; only those whose controller runs move.
// Steering is not wired here: the steering wheel (rotation.h) writes the steer input.
// Must not touch: the vehicle controller, the seven buttons that code leaves to the scene.
#pragma once

#include <functional>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/ui/elements.h"

namespace farm {
class Registry;
template <class S>
class RecordBuilder;
}  // namespace farm

namespace farm::game {

// The panel's buttons. Only Race, Reverse and handBrake are wired by code; each of those
// needs a Button and an EventTrigger on its object.
struct Controls {
  Ref<GameObject> Race, Reverse, LeftControl, RightControl, gear, clutch, upButton, downButton, camButton, handBrake;
  static void reflect(RecordBuilder<Controls>& r);
};

class Drive final : public Behaviour {
 public:
  // One parameterless operation of one standard-input component, fixed when made.
  using ConfigureButtons = std::function<void()>;

  Controls controls;
  bool isBuldoser = false;    // kept for the scenes; nothing reads it
  bool changeCamera = false;  // kept for the scenes; nothing reads it

  void start() override;
  // Makes the six bindings in table order; a missing button or component stops the wiring
  // at that binding (a scene fault).
  void MakeRefrences(GameObject& Carselected);
  // Appends an entry of kind `t` whose one listener runs `CB`.
  void ConfigureButtonEvent(GameObject& button1, ConfigureButtons CB, ui::EventTrigger::Kind t);
};

// The phone panel's reset button: a touch screen has no reset key, so this button does what
// the key does for the vehicle the panel drives (the "Player" whose controller runs). Off
// the phone the key is there and the button hides itself at start.
class ResetButton final : public Behaviour {
 public:
  void start() override;
  void resetVehicle();
};

void registerDriveTypes(Registry& r);

}  // namespace farm::game
