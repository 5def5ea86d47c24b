/*
 * Judges whether a vehicle stays in the parking spot long enough, then reports the mission after a
 * delay. The trigger callbacks only set temp and show or hide the marker; update reads temp to
 * fill or empty the gauge. Once parked is set, update stops, so leaving afterwards does not
 * withdraw the scheduled report.
 */
#include "missions/trailer_parking.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/elements.h"
#include "level/delayed_report.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"
#include "missions/parking_gauge.h"

namespace farm::game {

void TrailerParking::start() {
  // parked is not reset here: it keeps the scene's value, and a spot that begins as parked never
  // fills its gauge.
  temp = false;
  missionComplete = false;
  done = false;
  disapper = false;
  mainCam = Ref<GameObject>(world().find("Main Camera"));
  controls = Ref<GameObject>(world().find("controls"));
}

void TrailerParking::update() {
  if (GameController::IsGameOver || GameController::IsGamePaused || parked) return;
  if (fillParkingGauge(*parkingimage, temp, kFillStep)) {
    parked = true;
    parkingBase->setActive(false);
    invoke("missionCompleted", kReportDelay);
  }
}

void TrailerParking::onTriggerEnter(Collider&) {
  temp = true;
  parkingBase->setActive(true);
}

void TrailerParking::onTriggerExit(Collider&) {
  // Colliders are not counted, so filling resumes only on a new entry. A gauge at 0.30 drops to 0
  // in the next running update and needs 100 frames again.
  temp = false;
  parkingBase->setActive(false);
}

void TrailerParking::missionCompleted() {
  if (missionComplete || GameController::IsGameOver) return;
  if (deferWhilePaused(*this, "missionCompleted")) return;
  missionComplete = true;
  sendResult(world(), kMissionCompleted);
}

void registerParkingTypes(Registry& r) {
  r.add<TrailerParking, Behaviour>("TrailerParking")
      .field("IsGameOver", &TrailerParking::IsGameOver)
      .field("parkingimage", &TrailerParking::parkingimage)
      .field("parked", &TrailerParking::parked)
      .field("Gameover", &TrailerParking::Gameover)
      .field("parkingBase", &TrailerParking::parkingBase)
      .required()
      .method("missionCompleted", &TrailerParking::missionCompleted);
}

}  // namespace farm::game
