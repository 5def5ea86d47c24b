/*
 * Couples a trailer to the player's vehicle and turns a guidance arrow towards its target.
 * Entering the hitch zone moves the vehicle into place, enables its towing behaviour and calls
 * `connectJoint`, which builds the joint, frees the trailer and hands over to the camera and the
 * route. The arrow works separately, once per frame.
 */
#include "vehicle/hitch.h"

#include "engine/audio/audio.h"
#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "level/scene_camera.h"

namespace farm::game {

void AddJoint::start() {
  mainCam = Ref<GameObject>(world().find("Main Camera"));
  parkingMap = Ref<GameObject>(world().find("ParkingSpot"));
  jointSound = world().resources().load<AudioClip>("Sounds/jointBeep");
}

void AddJoint::onTriggerEnter(Collider& entered) {
  if (!entered.gameObject().compareTag("Trailer")) return;
  if (BoxCollider* zone = entered.gameObject().getComponent<BoxCollider>()) world().destroy(*zone);
  // The snap comes before `connectJoint`, so the joint is created with the vehicle already in the
  // hitching pose.
  transform().setPosition(joinedPosition->transform().position());
  transform().setRotation(joinedPosition->transform().rotation());
  Behaviour* towing = nullptr;
  // The class is matched by its registered name, and the cast relies on that class being a
  // Behaviour. The loop only notes the component; `connectJoint` runs after it because it adds
  // components to this same object.
  for (const auto& c : gameObject().components())
    if (!c->isDestroyed() && std::string_view(c->className()) == "TrailerScript") towing = static_cast<Behaviour*>(c.get());
  if (!towing) throw SceneFault("TrailerScript");
  towing->setEnabled(true);
  connectJoint();
}

void AddJoint::connectJoint() {
  auto& joint = gameObject().addComponent<CharacterJoint>();
  joint.connectedBody = trailer;
  joint.anchor = anchoPosition;
  joint.swing1Limit.limit = kSwingLimit;
  joint.swing2Limit.limit = -kSwingLimit;

  auto& beep = gameObject().addComponent<AudioSource>();
  beep.playOneShot(jointSound);

  // The trailer is released only once the joint exists, so physics does not move it uncoupled.
  trailer->setKinematic(false);

  GameObject* near = world().findWithTag("Near");
  if (!near) throw SceneFault("Near");
  if (BoxCollider* box = near->getComponent<BoxCollider>()) world().destroy(*box);

  auto* follow = &onSceneMainCamera<VehicleCameraController>(world(), "VehicleCameraController");
  follow->target = Ref<Transform>(&target->transform());
  follow->followDistance = static_cast<float>(distance);
  follow->followHeight = kCameraHeight;

  // The waypoint objects become active before the route component that follows is enabled.
  waypoints->setActive(true);

  // The route lives with the missions, above this module: found by its registered name.
  for (const auto& c : gameObject().components())
    if (!c->isDestroyed() && std::string_view(c->className()) == "WayPointChange") {
      c->setEnabled(true);
      return;
    }
  // Reached only when no live route component was found, since the loop returns at the first one.
  throw SceneFault("WayPointChange");
}

void ArrowLook::update() {
  // Taking the arrow's own height keeps the look direction level: with the target at height 12 and
  // the arrow at 3, it looks at a point at height 3.
  pos = target->position();
  pos.y = transform().position().y;
  transform().lookAt(pos, Vec3(0, 1, 0));
}

void registerHitchTypes(Registry& r) {
  // The fields marked required are the references that the code above uses without a null check.
  r.add<AddJoint, Behaviour>("AddJoint")
      .field("trailer", &AddJoint::trailer)
      .required()
      .field("joinedPosition", &AddJoint::joinedPosition)
      .required()
      .field("target", &AddJoint::target)
      .required()
      .field("anchoPosition", &AddJoint::anchoPosition)
      .field("distance", &AddJoint::distance)
      .field("waypoints", &AddJoint::waypoints)
      .required()
      .method("connectJoint", &AddJoint::connectJoint);
  r.add<ArrowLook, Behaviour>("ArrowLook")
      .field("target", &ArrowLook::target)
      .required()
      .field("pos", &ArrowLook::pos)
      .field("parkingPosition", &ArrowLook::parkingPosition);
}

}  // namespace farm::game
