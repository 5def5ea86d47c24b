/*
 * Parks a row of cars one after another, each object handling one slot. Trigger entry and exit set
 * `temp`, `update` feeds it to the gauge, and a full gauge sets `parked` and calls `jeepParked`,
 * which stops the car, advances the shared `GameController::counter` and schedules `nextCar`. That
 * call either sets up the car at the new index or, past the end of `cars`, schedules
 * `missionCompleted`. The counter must move before `nextCar` runs, because both steps read their
 * car and slot from it.
 */
#include "missions/car_load.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "engine/vehicles/vehicles.h"
#include "level/delayed_report.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"
#include "missions/parking_gauge.h"
#include "vehicle/camera_views.h"
#include "vehicle/drive.h"
#include "vehicle/rotation.h"

namespace farm::game {

namespace {

// The list's element at `i`, or null when the list is too short (a scene fault the caller
// reports after finishing what it can).
GameObject* at(const std::vector<Ref<GameObject>>& list, int i) {
  if (i < 0 || static_cast<size_t>(i) >= list.size()) return nullptr;
  return list[static_cast<size_t>(i)].get();
}

// Names the faulty element in a message, such as cars[2].
std::string slotField(const char* list, int i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

}  // namespace

void CarLoad::update() {
  if (GameController::IsGameOver || GameController::IsGamePaused || parked) return;
  if (fillParkingGauge(*parkingimage, temp, kFillStep)) {
    // The flag goes up before `jeepParked` runs, so the early return above keeps a full gauge from
    // raising the counter again on later frames.
    parked = true;
    parkingBase->gameObject().setActive(false);
    jeepParked();
  }
}

void CarLoad::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  temp = true;
  parkingBase->gameObject().setActive(true);
}

void CarLoad::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  temp = false;
  parkingBase->gameObject().setActive(false);
}

// A missing car faults before the counter moves, while a missing slot faults only at the end, once
// the next hand-over is scheduled.
void CarLoad::jeepParked() {
  const int c = GameController::counter;
  if (c < 0 || static_cast<size_t>(c) >= cars.size()) return;
  GameObject* car = at(cars, c);
  if (!car) throw SceneFault(slotField("cars", c));
  if (auto* wheel = car->getComponent<Rotation>()) wheel->setEnabled(false);
  if (auto* vc = car->getComponent<VehicleController>()) vc->setEnabled(false);
  if (auto* input = car->getComponent<VehicleStandardInput>()) input->Reset_values();
  GameObject* slot = at(parkings, c);
  if (slot) slot->setActive(false);
  ++GameController::counter;
  invoke("nextCar", kHandOver);
  if (!slot) throw SceneFault(slotField("parkings", c));
}

void CarLoad::nextCar() {
  const int c = GameController::counter;
  // With three cars, a counter of 3 ends the row here, so the report comes two delays of 1.5 s
  // after the last parking.
  if (c < 0 || static_cast<size_t>(c) >= cars.size()) {
    invoke("missionCompleted", kReportDelay);
    return;
  }
  GameObject* guide = waypoints.get();
  if (guide) guide->setActive(true);
  GameObject* car = at(cars, c);
  if (!car) throw SceneFault(slotField("cars", c));
  car->setActive(true);
  if (auto* vc = car->getComponent<VehicleController>()) vc->setEnabled(true);
  if (auto* drive = car->getComponent<Drive>()) drive->setEnabled(true);
  if (auto* wheel = car->getComponent<Rotation>()) wheel->setEnabled(true);
  GameObject* slot = at(parkings, c);
  if (slot) slot->setActive(true);
  GameObject* camera = world().find("Main Camera");
  if (!camera) throw SceneFault("\"Main Camera\"");
  auto* follow = camera->getComponent<VehicleCameraController>();
  if (!follow) throw SceneFault("\"Main Camera\" has no VehicleCameraController");
  // The controls and the chosen view come along; the follow camera follows the pivot the
  // camera button turns.
  GameObject* previous = at(cars, c - 1);
  // `previous` is null when there is no earlier car to take the view from; `at` returns that for
  // index -1, when c is 0.
  follow->target = Ref<Transform>(&handControlsTo(*car, previous ? previous->getComponent<VehicleViews>() : nullptr));
  follow->followDistance = kFollowDistance;
  follow->followHeight = kFollowHeight;
  if (!slot) throw SceneFault(slotField("parkings", c));
  if (!guide) throw SceneFault("waypoints");
}

void CarLoad::missionCompleted() {
  if (missionComplete || GameController::IsGameOver) return;
  // A deferred report leaves `missionComplete` false, so the later call can still pass the test
  // above.
  if (deferWhilePaused(*this, "missionCompleted")) return;
  missionComplete = true;
  sendResult(world(), kMissionCompleted);
}

void registerCarLoadTypes(Registry& r) {
  r.add<CarLoad, Behaviour>("CarLoad")
      .field("parkingimage", &CarLoad::parkingimage)
      .field("parkingBase", &CarLoad::parkingBase)
      .field("parked", &CarLoad::parked)
      .field("loadedPosition", &CarLoad::loadedPosition)
      .field("cars", &CarLoad::cars)
      .field("parkings", &CarLoad::parkings)
      .field("waypoints", &CarLoad::waypoints)
      .method("jeepParked", &CarLoad::jeepParked)
      .method("nextCar", &CarLoad::nextCar)
      .method("missionCompleted", &CarLoad::missionCompleted);
}

}  // namespace farm::game
