#include "missions/harvest.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "level/game_controller.h"

namespace farm::game {

namespace {

void report(World& w) {
  GameObject* camera = w.find("Main Camera");
  if (!camera) throw SceneFault("\"Main Camera\"");
  w.sendMessage(*camera, "GameOverMessage", kMissionCompleted);
}

}  // namespace

void Crop::update() {
  if (grown_) return;
  if (size_ < 1) {
    size_ += kGrowth;
  } else {
    grown_ = true;
    invoke("missionCompleted", kReportDelay);
  }
  transform().setLocalScale({1, size_, 1});
}

void Crop::missionCompleted() {
  if (missionComplete || GameController::IsGameOver) return;
  // A pause that falls on the moment the report comes due holds it until play resumes
  // (delayed calls stand still meanwhile) instead of losing the win.
  if (GameController::IsGamePaused) {
    invoke("missionCompleted", kPausedRetry);
    return;
  }
  missionComplete = true;
  report(world());
}

void registerHarvestTypes(Registry& r) {
  r.add<Crop, Behaviour>("Crop").field("crops", &Crop::crops).method("missionCompleted", &Crop::missionCompleted);
}

}  // namespace farm::game
