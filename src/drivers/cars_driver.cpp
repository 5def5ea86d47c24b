#include "drivers/cars_driver.h"

#include <algorithm>
#include <cmath>

#include "drivers/steering.h"
#include "engine/vehicles/vehicles.h"
#include "level/game_controller.h"
#include "vehicle/rotation.h"

namespace farm::drivers {

namespace {

using game::GameController;

// The car with the controls: tagged "Player", active, its controller running.
GameObject* drivenCar(World& w) {
  for (GameObject* o : w.findAllWithTag("Player"))
    if (auto* vc = o->getComponent<VehicleController>(); vc && vc->isActiveAndEnabled()) return o;
  return nullptr;
}

// The slot shown for the current car.
GameObject* litSlot(World& w) {
  for (int k = 0; k < 8; ++k) {
    GameObject* s = w.findByPath("Transporter/Slot " + std::to_string(k));
    if (!s) break;
    if (s->activeInHierarchy()) return s;
  }
  return nullptr;
}

}  // namespace

void CarsDriver::play(World& w) {
  if (!GameController::isstarted) return;
  GameObject* car = drivenCar(w);
  if (!car) {
    if (holding_) hand_.handbrake(w, true);
    return;
  }
  // Parked: its controller is off and the next car is ours (a car that coasts into its slot
  // is parked before the brake goes on). Let go of the brake.
  if (car != current_) {
    if (current_) ++parked_;
    current_ = car;
    holding_ = nullptr;
  }
  if (holding_) {
    hand_.handbrake(w, true);
    return;
  }
  GameObject* slot = litSlot(w);
  auto* wheel = car->getComponent<game::Rotation>();
  auto* vc = car->getComponent<VehicleController>();
  if (!slot || !wheel) return;
  const Transform& t = car->transform();
  const Vec3 at = t.position();
  const Vec3 goal = slot->transform().position();
  // Aim a few metres ahead on the slot's line, so the car keeps to the middle of the deck.
  const float remaining = goal.z - at.z;
  const Vec3 aim{goal.x, 0, at.z + std::min(std::max(remaining, 0.0f), 6.0f) + 2.0f};
  const float alpha = bearing(t, aim);
  const float turn = std::clamp(alpha * 12.0f, -game::SteeringWheel::kMaxTurn, game::SteeringWheel::kMaxTurn);
  hand_.steer(w, *wheel, turn);

  const float v = vc->speed();
  if (remaining < stopShort) {
    hand_.pedal(w, Hand::Pedal::None);
    hand_.handbrake(w, true);
    holding_ = car;
    return;
  }
  const float limit = at.z > rampFoot - 3 ? onRamp : cruise;
  const float wanted = std::min(limit, 0.7f * remaining + 0.4f);
  hand_.handbrake(w, false);
  // A pedal held from the moment a car is handed over can be the last car's: held half a
  // second without the car moving, it is lifted and pressed again.
  stalled_ = hand_.heldPedal() == Hand::Pedal::Race && std::abs(v) < 0.05f ? stalled_ + 1 : 0;
  if (stalled_ > 30) {
    stalled_ = 0;
    if (!hand_.pedal(w, Hand::Pedal::None)) fail(hand_.error());
    return;
  }
  Hand::Pedal p = Hand::Pedal::None;
  if (v < wanted - 0.3f) p = Hand::Pedal::Race;
  else if (v > wanted + 0.6f) p = Hand::Pedal::Reverse;  // the brake while rolling forwards
  if (!hand_.pedal(w, p)) fail(hand_.error());
}

}  // namespace farm::drivers
