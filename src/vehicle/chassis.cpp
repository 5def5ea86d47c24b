#include "vehicle/chassis.h"

#include <cctype>

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/wheel.h"
#include "level/game_controller.h"

namespace farm::game {

std::string spokenName(const std::string& objectName) {
  std::string name = objectName;
  // "Fence (3)": the copy's number means nothing to a player.
  if (const auto open = name.rfind(" ("); open != std::string::npos && !name.empty() && name.back() == ')')
    name.erase(open);
  std::string side;
  if (name.size() > 1 && std::isupper(static_cast<unsigned char>(name[name.size() - 2])) == 0 &&
      (name.back() == 'L' || name.back() == 'R')) {
    side = name.back() == 'L' ? "left " : "right ";
    name.pop_back();
  }
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]))) out += ' ';
    out += static_cast<char>(std::tolower(c));
  }
  return side + out;
}

void CenterOfmass::start() {
  Rigidbody* body = getComponent<Rigidbody>();
  if (!body) throw SceneFault("Rigidbody");
  body->setCenterOfMass(com->localPosition());
}

void CenterOfmass::crashRule(const Collision& c) {
  for (const ContactPoint& p : c.contacts) {
    if (!p.thisCollider || !p.otherCollider) continue;
    if (!p.thisCollider->gameObject().compareTag("Box") || !p.otherCollider->gameObject().compareTag("Untagged")) continue;
    if (GameController::IsGameOver || GameController::IsGamePaused) continue;
    GameObject* cam = world().find("Main Camera");
    GameController* level = cam ? cam->getComponent<GameController>() : nullptr;
    if (!level) throw SceneFault("Main Camera GameController");
    GameController::sayCause("Crash: the " + spokenName(p.thisCollider->gameObject().name()) + " of the " +
                             spokenName(gameObject().name()) + " touched the " +
                             spokenName(p.otherCollider->gameObject().name()));
    level->GameOverMessage(kGameOver);
    level->CrashSoundPlay();
    for (AudioSource* s : transform().root().gameObject().getComponentsInChildren<AudioSource>()) s->stop();
  }
}

void Suspension::start() { Wheel = Ref<WheelCollider>(getComponent<WheelCollider>()); }

void Suspension::update() {
  WheelCollider& w = *Wheel;
  const Transform& t = w.transform();
  const Vec3 up = t.up();
  if (Physics::of(world()).raycast(t.position(), -up, hit, w.suspensionDistance + Radius, kDefaultRaycastMask))
    postion = hit.point + up * suspensiondistance;
  else
    postion = t.position() - up * suspensiondistanceup;
  WheelMesh->setPosition(postion);
}

void TrailerScript::WheelData::reflect(RecordBuilder<WheelData>& r) {
  r.field("wheelCollider", &WheelData::wheelCollider).field("Wheelmesh", &WheelData::Wheelmesh);
}

void TrailerScript::start() { trailer = Ref<GameObject>(world().find("trailer")); }

void TrailerScript::Disable_brakes() {
  for (WheelData& d : wheeldata) {
    d.wheelCollider->motorTorque = 1;
    d.Wheelmesh->setLocalRotation(wheelColider->transform().localRotation());
  }
}

void registerChassisTypes(Registry& r) {
  r.add<CenterOfmass, Behaviour>("CenterOfmass").field("com", &CenterOfmass::com).required();
  r.add<Suspension, Behaviour>("Suspension")
      .field("Wheel", &Suspension::Wheel)
      .field("WheelMesh", &Suspension::WheelMesh).required()
      .field("postion", &Suspension::postion)
      .field("Radius", &Suspension::Radius)
      .field("suspensiondistance", &Suspension::suspensiondistance)
      .field("suspensiondistanceup", &Suspension::suspensiondistanceup);
  r.add<TrailerScript, Behaviour>("TrailerScript")
      .field("wheeldata", &TrailerScript::wheeldata)
      .field("wheelColider", &TrailerScript::wheelColider).required()
      .field("trailer", &TrailerScript::trailer)
      .field("mass", &TrailerScript::mass)
      .field("wheel", &TrailerScript::wheel)
      .field("center", &TrailerScript::center)
      .method("Disable_brakes", &TrailerScript::Disable_brakes);
}

}  // namespace farm::game
