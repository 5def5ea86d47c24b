/*
 * Stages the silage scenes through three behaviours that meet in shared objects and level flags.
 * ControlManager::action shows the fade and then branches on unloading; Colorfade reads that same
 * flag from the main camera when it finishes, to decide whether steering appears. Resizing runs
 * apart from them, waiting for the level to start before it grows the load and releases the
 * tractor.
 */
#include "missions/silage.h"

#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/ui/elements.h"
#include "level/delayed_report.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"
#include "vehicle/rotation.h"

namespace farm::game {

// ---- ControlManager

void ControlManager::action() {
  fader->setActive(true);
  if (!unloading) {
    controls->setActive(true);
    auto* follow = mainCam->getComponent<VehicleCameraController>();
    if (!follow) throw SceneFault("mainCam has no VehicleCameraController");
    follow->setEnabled(true);
    Transform& own = transform();
    if (own.childCount() == 0) throw SceneFault("first child of " + gameObject().name() + " (it has none)");
    own.child(0).gameObject().setActive(true);
    return;
  }
  // Local values are copied, so the camera matches the viewpoint in the world only if both have
  // equivalent parent frames. The viewpoint and the two crops are used in this branch alone, and
  // are not registered as required.
  Transform& cam = mainCam->transform();
  const Transform& view = *seconPosition;
  cam.setLocalPosition(view.localPosition());
  cam.setLocalRotation(view.localRotation());
  innerCrop->setActive(false);
  outerCrop->setActive(true);
  invoke("missionCompleted", kReportDelay);
}

void ControlManager::missionCompleted() {
  // The level's end is tested before the pause, so a finished level drops the report instead of
  // deferring it. missionComplete is set only past both checks, which leaves a deferred call free
  // to send later.
  if (missionComplete || GameController::IsGameOver) return;
  if (deferWhilePaused(*this, "missionCompleted")) return;
  missionComplete = true;
  sendResult(world(), kMissionCompleted);
}

// ---- Colorfade

void Colorfade::start() {
  spriterenderer = Ref<ui::Image>(gameObject().getComponent<ui::Image>());
  spriterenderer.setLabel("spriterenderer (no Image on the fade)");
  mainCam = Ref<GameObject>(world().find("Main Camera"));
  mainCam.setLabel("mainCam (\"Main Camera\")");
}

void Colorfade::update() {
  // alpha is never reset here, so a fade shown a second time goes straight to the ending below.
  if (alpha > kUntil) {
    alpha -= kStep;
    spriterenderer->color = {1, 1, 1, alpha};
    return;
  }
  auto* manager = mainCam->getComponent<ControlManager>();
  if (!manager) throw SceneFault("\"Main Camera\" has no ControlManager");
  if (!manager->unloading) GameController::showSteering = true;
  gameObject().setActive(false);
}

// ---- Resizing

void Resizing::update() {
  if (!GameController::isstarted || GameController::IsGamePaused) return;
  // The scale is applied before the growth, so the first running frame shows the load at size
  // zero.
  transform().setLocalScale({xx, yy, zz});
  if (xx < 0.88f) xx += kStep;
  if (yy < 0.9f) yy += kStep;
  // The else belongs to this axis alone. With equal steps, z has the furthest to go: about 200
  // frames to 1.0, against 176 to 0.88 and 180 to 0.9, so drive starts when the other two are
  // done.
  if (zz < 1.0f) zz += kStep;
  else drive();
}

void Resizing::drive() {
  auto* fall = silageFall->getComponent<ParticleSystem>();
  if (!fall) throw SceneFault("silageFall has no ParticleSystem");
  fall->stop();
  auto* body = tractor->getComponent<Rigidbody>();
  if (!body) throw SceneFault("tractor has no Rigidbody");
  body->setKinematic(false);
  auto* wheel = tractor->getComponent<Rotation>();
  if (!wheel) throw SceneFault("tractor has no Rotation");
  wheel->setEnabled(true);
  controls->setActive(true);
  arrow->setActive(true);
}

void registerSilageTypes(Registry& r) {
  r.add<ControlManager, Behaviour>("ControlManager")
      .field("fader", &ControlManager::fader)
      .required()
      .field("controls", &ControlManager::controls)
      .required()
      .field("mainCam", &ControlManager::mainCam)
      .required()
      .field("unloading", &ControlManager::unloading)
      .field("seconPosition", &ControlManager::seconPosition)
      .field("innerCrop", &ControlManager::innerCrop)
      .field("outerCrop", &ControlManager::outerCrop)
      .method("action", &ControlManager::action)
      .method("missionCompleted", &ControlManager::missionCompleted);
  r.add<Colorfade, Behaviour>("Colorfade").field("alpha", &Colorfade::alpha);
  r.add<Resizing, Behaviour>("Resizing")
      .field("tractor", &Resizing::tractor)
      .required()
      .field("controls", &Resizing::controls)
      .required()
      .field("arrow", &Resizing::arrow)
      .required()
      .field("silageFall", &Resizing::silageFall)
      .required()
      .method("drive", &Resizing::drive);
}

}  // namespace farm::game
