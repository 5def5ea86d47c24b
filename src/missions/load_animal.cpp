/*
 * Walks an animal by the input axes until it is nearer than limit to the target, then either loads
 * it or reports the unloading. A running update builds one move in pos, gives it to the character
 * controller and clears it, while dist picks the branch. Loading ends by disabling the behaviour;
 * unloading goes on updating and relies on missionComplete to let a single message through. start
 * has to run first, as it finds the body and controller used later.
 */
#include "missions/load_animal.h"

#include "engine/anim/animation.h"
#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"
#include "vehicle/camera_views.h"
#include "vehicle/rotation.h"

namespace farm::game {

void LoadAnimal::start() {
  parentBody = Ref<GameObject>(world().find("back_body"));
  parentBody.setLabel("parentBody (\"back_body\")");
  target->setActive(true);
  parking = Ref<GameObject>(world().find("Parking"));
  charactercontroller = Ref<CharacterController>(getComponent<CharacterController>());
  charactercontroller.setLabel("charactercontroller (no CharacterController on the animal)");
  destroyed = false;
}

// Passing loop = true sets the wrap mode on the whole component; false leaves the mode an earlier
// call set.
void LoadAnimal::play(const char* clip, bool loop) {
  auto* anim = getComponent<Animation>();
  if (!anim) throw SceneFault("Animation (none on the animal)");
  if (loop) anim->wrapMode = WrapMode::Loop;
  anim->play(clip);
}

void LoadAnimal::update() {
  const float dt = world().time().deltaTime();
  pos.y += -kGravity * dt;
  dist = glm::distance(transform().position(), target->transform().position());
  if (GameController::IsGameOver || GameController::IsGamePaused) return;

  // A distance equal to limit still counts as not arrived. limit defaults to 0 and a distance is
  // never negative, so arrival needs a positive value from the scene.
  if (!(dist < static_cast<float>(limit))) {
    const Input* input = world().get<Input>();
    const auto axis = [input](const char* name) { return input ? input->axis(name) : 0.0f; };
    if (axis("Vertical") > kWalkThreshold) {
      // Assigning instead of adding drops the fall put in pos.y above. At dt = 0.02 the step is
      // 1.5 * 0.02 = 0.03 m, against a fall of 0.196 m in a frame without walk input.
      pos = transform().forward() * kWalkSpeed * dt;
      play("walk", true);
    }
    if (axis("Vertical") < -kWalkThreshold) {
      pos = -transform().forward() * kWalkSpeed * dt;
      play("walk", true);
    }
    if (axis("Horizontal") > kTurnThreshold) transform().rotate(Vec3(0, kTurnStep, 0));
    if (axis("Horizontal") < -kTurnThreshold) transform().rotate(Vec3(0, -kTurnStep, 0));
    const float h = axis("Horizontal"), v = axis("Vertical");
    // Between this zone and the thresholds no clip is chosen: a Vertical of 0.2 neither walks nor
    // idles, so the last clip carries on.
    if (h > -kIdleZone && h < kIdleZone && v > -kIdleZone && v < kIdleZone) play("idle", true);
  } else if (unloading) {
    target->setActive(false);
    joystik->setActive(false);
    play("idle", true);
    invoke("missionCompleted", kReportDelay);
  } else {
    arriveLoading();
  }
  charactercontroller->move(pos);
  pos = Vec3(0.0f);
}

void LoadAnimal::arriveLoading() {
  target->setActive(false);
  play("idle", false);
  destroyed = true;
  charactercontroller->setEnabled(false);
  slope->setActive(false);
  transform().setParent(&parentBody->transform(), true);
  // The identity rotation has to follow the parenting, because a local rotation is measured
  // against the current parent.
  transform().setLocalRotation(Quat(1, 0, 0, 0));
  onSceneMainCamera<SmoothFollowCamera>(world(), "SmoothFollowCamera").setEnabled(false);
  onSceneMainCamera<VehicleCameraController>(world(), "VehicleCameraController").setEnabled(true);
  auto* body = tractor->getComponent<Rigidbody>();
  auto* wheel = tractor->getComponent<Rotation>();
  if (!body || !wheel) throw SceneFault("tractor (Rigidbody or Rotation)");
  body->setKinematic(false);
  wheel->setEnabled(true);
  controls->setActive(true);
  arrow->setActive(true);
  joystik->setActive(false);
  // The panel's camera, view and light buttons act on the tractor from now on.
  handControlsTo(*tractor);
  setEnabled(false);
}

void LoadAnimal::missionCompleted() {
  if (missionComplete || GameController::IsGameOver || GameController::IsGamePaused) return;
  // Set before sending, so the calls scheduled by other unloading frames return at the check
  // above.
  missionComplete = true;
  world().sendMessage(sceneMainCamera(world()), "GameOverMessage", kMissionCompleted);
}

void registerLoadAnimalTypes(Registry& r) {
  r.add<LoadAnimal, Behaviour>("LoadAnimal")
      .field("target", &LoadAnimal::target)
      .required()
      .field("arrow", &LoadAnimal::arrow)
      .required()
      .field("controls", &LoadAnimal::controls)
      .required()
      .field("slope", &LoadAnimal::slope)
      .required()
      .field("unloading", &LoadAnimal::unloading)
      .field("limit", &LoadAnimal::limit)
      .field("tractor", &LoadAnimal::tractor)
      .required()
      .field("joystik", &LoadAnimal::joystik)
      .required()
      .method("missionCompleted", &LoadAnimal::missionCompleted);
}

}  // namespace farm::game
