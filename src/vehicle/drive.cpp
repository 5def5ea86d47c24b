/*
 * Connects panel buttons to a vehicle's input and offers a reset button for phones. At start,
 * `MakeRefrences` pairs press and release events with member functions of the standard input, and
 * `ConfigureButtonEvent` stores each pair on the button's event trigger. From then on the triggers
 * run the stored callbacks without going through `Drive`.
 */
#include "vehicle/drive.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/vehicles/vehicles.h"

namespace farm::game {

void Controls::reflect(RecordBuilder<Controls>& r) {
  r.field("Race", &Controls::Race)
      .field("Reverse", &Controls::Reverse)
      .field("LeftControl", &Controls::LeftControl)
      .field("RightControl", &Controls::RightControl)
      .field("gear", &Controls::gear)
      .field("clutch", &Controls::clutch)
      .field("upButton", &Controls::upButton)
      .field("downButton", &Controls::downButton)
      .field("camButton", &Controls::camButton)
      .field("handBrake", &Controls::handBrake);
}

void Drive::start() { MakeRefrences(gameObject()); }

namespace {

// A binding to one operation of `car`'s standard input. A car without one gets bindings
// that do nothing (a scene fault the game leaves alone).
Drive::ConfigureButtons bind(GameObject& car, void (VehicleStandardInput::*op)()) {
  // The callback holds the reference and tests it at each press, so the component's absence is no
  // scene fault, unlike a missing button.
  Ref<VehicleStandardInput> input(car.getComponent<VehicleStandardInput>());
  return [input, op] {
    if (VehicleStandardInput* in = input.get()) (in->*op)();
  };
}

GameObject& button(const Ref<GameObject>& ref, const char* name) {
  if (GameObject* o = ref.get()) return *o;
  throw SceneFault(std::string("controls.") + name);
}

}  // namespace

// Both pedals share `Reset` as their release, while the handbrake has its own. Bindings made
// before a fault stay: without a handBrake object, the four pedal entries are already in place
// when `button` throws. A second call would append six more entries, and one press would then run
// its operation twice.
void Drive::MakeRefrences(GameObject& Carselected) {
  using K = ui::EventTrigger::Kind;
  ConfigureButtonEvent(button(controls.Race, "Race"), bind(Carselected, &VehicleStandardInput::Racepressed), K::PointerDown);
  ConfigureButtonEvent(button(controls.Race, "Race"), bind(Carselected, &VehicleStandardInput::Reset), K::PointerUp);
  ConfigureButtonEvent(button(controls.Reverse, "Reverse"), bind(Carselected, &VehicleStandardInput::Reset), K::PointerUp);
  ConfigureButtonEvent(button(controls.Reverse, "Reverse"), bind(Carselected, &VehicleStandardInput::Reverseepressed),
                       K::PointerDown);
  ConfigureButtonEvent(button(controls.handBrake, "handBrake"), bind(Carselected, &VehicleStandardInput::handBrakePulled),
                       K::PointerDown);
  ConfigureButtonEvent(button(controls.handBrake, "handBrake"), bind(Carselected, &VehicleStandardInput::handBrakeReleased),
                       K::PointerUp);
}

void Drive::ConfigureButtonEvent(GameObject& button1, ConfigureButtons CB, ui::EventTrigger::Kind t) {
  // Both components are checked before anything is added, so a faulty button gets no entry.
  if (!button1.getComponent<ui::Button>()) throw SceneFault(button1.path() + " Button");
  ui::EventTrigger* trigger = button1.getComponent<ui::EventTrigger>();
  if (!trigger) throw SceneFault(button1.path() + " EventTrigger");
  trigger->addEntry(t, [CB = std::move(CB)](const ui::PointerEventData&) { CB(); });
}

void ResetButton::start() {
  if (world().application().platform() != PlatformCode::Android) gameObject().setActive(false);
}

void ResetButton::resetVehicle() {
  for (GameObject* o : world().findAllWithTag("Player")) {
    auto* vc = o->getComponent<VehicleController>();
    auto* in = o->getComponent<VehicleStandardInput>();
    // The loop does not stop at the first match: every tagged vehicle with both components and a
    // running controller gets the request, while parked ones are passed over.
    if (vc && in && vc->isActiveAndEnabled()) in->requestReset();
  }
}

void registerDriveTypes(Registry& r) {
  // Registering the method by name lets a scene's button call it.
  r.add<ResetButton, Behaviour>("ResetButton").method("resetVehicle", &ResetButton::resetVehicle);
  r.add<Drive, Behaviour>("Drive")
      .field("controls", &Drive::controls)
      .field("isBuldoser", &Drive::isBuldoser)
      .field("changeCamera", &Drive::changeCamera);
}

}  // namespace farm::game
