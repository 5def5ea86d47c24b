/*
 * Holds three separate behaviours for vehicle bodies and wheels. CenterOfmass sets the balance
 * point and ends the level through one shared crash() when the load hits something or the vehicle
 * falls below the world. Suspension places a visible wheel on the ground under its collider each
 * frame. TrailerScript finds the trailer object and, on request, sets torque and mesh rotation on
 * a list of wheels.
 */
#include "vehicle/chassis.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"
#include "level/game_controller.h"
#include "vehicle/crash_words.h"

namespace farm::game {

void CenterOfmass::start() {
  Rigidbody* body = getComponent<Rigidbody>();
  if (!body) throw SceneFault("Rigidbody");
  // localPosition() is relative to com's parent, so it matches the body's own frame only while com
  // is a direct child of the body.
  body->setCenterOfMass(com->localPosition());
}

void CenterOfmass::crashRule(const Collision& c) {
  for (const ContactPoint& p : c.contacts) {
    if (!p.thisCollider || !p.otherCollider) continue;
    // Both tags must match, so a "Box" part touching a tagged object, or any other part touching
    // something untagged, does not end the level.
    if (!p.thisCollider->gameObject().compareTag("Box") || !p.otherCollider->gameObject().compareTag("Untagged")) continue;
    // Tested again for each contact, so that once a crash has raised a flag the remaining contacts
    // of the same collision report nothing more.
    if (GameController::IsGameOver || GameController::IsGamePaused) continue;
    GameObject* cam = world().find("Main Camera");
    GameController* level = cam ? cam->getComponent<GameController>() : nullptr;
    if (!level) throw SceneFault("Main Camera GameController");
    crash(*level, Cause::Crash, crashLine(p.thisCollider->gameObject(), gameObject(), p.otherCollider->gameObject()));
  }
}

void CenterOfmass::crash(GameController& level, Cause kind, std::string cause) {
  // The cause is recorded before the game-over message goes out, so it is already in place when
  // that message is handled.
  GameController::sayCause(kind, std::move(cause));
  level.GameOverMessage(kGameOver);
  level.CrashSoundPlay();
  // The search starts at the root, so sounds on other parts of the same hierarchy stop too, not
  // just those below this object.
  for (AudioSource* s : transform().root().gameObject().getComponentsInChildren<AudioSource>()) s->stop();
}

void CenterOfmass::physicsStep() {
  // The safety net under the world: a vehicle that has fallen off it ends the level as a
  // crash does, instead of falling with the clock running.
  if (GameController::IsGameOver || GameController::IsGamePaused) return;
  Rigidbody* body = getComponent<Rigidbody>();
  // A kinematic body is not moved by gravity, so it cannot be falling.
  if (!body || body->isKinematic()) return;
  if (!floorKnown_) {
    float lowest = 0;
    // Until a static point is available the step gives up and tries again next time. Once found,
    // floor_ is kept, so later changes to the static geometry do not move it.
    if (!Physics::of(world()).lowestStaticPoint(lowest)) return;
    floor_ = lowest - kFallBelowGround;
    floorKnown_ = true;
  }
  if (transform().position().y >= floor_) return;
  GameObject* cam = world().find("Main Camera");
  // Only a level has a controller to end (the shop's models stand on nothing).
  if (GameController* level = cam ? cam->getComponent<GameController>() : nullptr)
    crash(*level, Cause::LeftFarm, "You left the farm");
}

// Replaces whatever the scene set in Wheel with the collider on this same object.
void Suspension::start() { Wheel = Ref<WheelCollider>(getComponent<WheelCollider>()); }

void Suspension::update() {
  WheelCollider& w = *Wheel;
  const Transform& t = w.transform();
  const Vec3 up = t.up();
  // Two names differ only in case: suspensionDistance belongs to the collider and sets the ray's
  // length, suspensiondistance is this behaviour's mesh offset. With 0.2 and a Radius of 0.4 the
  // ray reaches 0.6 down; ground at 0.5 and an offset of 0.4 put the mesh 0.1 below the collider.
  // With no ground in reach the mesh hangs suspensiondistanceup below it.
  if (Physics::of(world()).raycast(t.position(), -up, hit, w.suspensionDistance + Radius, kDefaultRaycastMask))
    postion = hit.point + up * suspensiondistance;
  else postion = t.position() - up * suspensiondistanceup;
  WheelMesh->setPosition(postion);
}

void TrailerScript::WheelData::reflect(RecordBuilder<WheelData>& r) {
  r.field("wheelCollider", &WheelData::wheelCollider).field("Wheelmesh", &WheelData::Wheelmesh);
}

void TrailerScript::start() { trailer = Ref<GameObject>(world().find("trailer")); }

void TrailerScript::Disable_brakes() {
  for (WheelData& d : wheeldata) {
    // Only motorTorque is written here; brakeTorque keeps its value.
    d.wheelCollider->motorTorque = 1;
    // Every mesh copies the rotation of the one shared wheelColider, not of its own entry's
    // wheelCollider, whose name differs by a letter.
    d.Wheelmesh->setLocalRotation(wheelColider->transform().localRotation());
  }
}

void registerChassisTypes(Registry& r) {
  // com is required because start() dereferences it without a check of its own; the same holds for
  // WheelMesh and wheelColider below.
  r.add<CenterOfmass, Behaviour>("CenterOfmass").field("com", &CenterOfmass::com).required();
  r.add<Suspension, Behaviour>("Suspension")
      .field("Wheel", &Suspension::Wheel)
      .field("WheelMesh", &Suspension::WheelMesh)
      .required()
      .field("postion", &Suspension::postion)
      .field("Radius", &Suspension::Radius)
      .field("suspensiondistance", &Suspension::suspensiondistance)
      .field("suspensiondistanceup", &Suspension::suspensiondistanceup);
  r.add<TrailerScript, Behaviour>("TrailerScript")
      .field("wheeldata", &TrailerScript::wheeldata)
      .field("wheelColider", &TrailerScript::wheelColider)
      .required()
      .field("trailer", &TrailerScript::trailer)
      .field("mass", &TrailerScript::mass)
      .field("wheel", &TrailerScript::wheel)
      .field("center", &TrailerScript::center)
      .method("Disable_brakes", &TrailerScript::Disable_brakes);
}

}  // namespace farm::game
