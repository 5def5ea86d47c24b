/*
 * Leads the vehicle through its waypoints in order and reminds the player of a gate left behind.
 * WayPointChange holds the progress in counter, which moves on as boxes are entered; GateReminder
 * keeps no state and works out its line afresh from that counter, the gate and the vehicle's
 * heading.
 */
#include "missions/way_point_change.h"

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/notice.h"
#include "level/game_controller.h"
#include "vehicle/hitch.h"

namespace farm::game {

namespace {

template <class T>
T& part(GameObject& o, const char* what) {
  if (T* c = o.getComponent<T>()) return *c;
  throw SceneFault(o.path() + " " + what);
}

}  // namespace

GameObject& WayPointChange::wayPoint(int i) const {
  const std::string label = "wayPoints[" + std::to_string(i) + "]";
  if (i < 0 || static_cast<size_t>(i) >= wayPoints.size()) throw SceneFault(label);
  if (GameObject* o = wayPoints[static_cast<size_t>(i)].get()) return *o;
  throw SceneFault(label);
}

void WayPointChange::start() {
  GameObject& first = wayPoint(0);
  // The first waypoint is coloured but its collider is not switched on here, so the scene has to
  // supply it enabled.
  part<MeshRenderer>(first, "MeshRenderer").setMaterial(greenMaterial);
  arrow->target = Ref<Transform>(&first.transform());
  part<BoxCollider>(*parking, "BoxCollider").setEnabled(false);
  starSound = world().resources().load<AudioClip>("Sounds/starSound");
  gameObject().addComponent<AudioSource>().volume = kSourceVolume;
}

void WayPointChange::onTriggerEnter(Collider& other) {
  // The box entered is not compared with the current waypoint; the order rests on later boxes
  // keeping their colliders off until their turn.
  if (!other.gameObject().compareTag("Box")) return;
  other.gameObject().setActive(false);
  part<AudioSource>(gameObject(), "AudioSource").playOneShot(starSound);
  // With three waypoints counter goes 0, 1, 2; the third entry fails 2 < 2 and opens the parking.
  // counter then stays on the last, hidden gate, which keeps GateReminder quiet.
  if (counter < static_cast<int>(wayPoints.size()) - 1) {
    ++counter;
    GameObject& next = wayPoint(counter);
    arrow->target = Ref<Transform>(&next.transform());
    part<MeshRenderer>(next, "MeshRenderer").setMaterial(greenMaterial);
    part<BoxCollider>(next, "BoxCollider").setEnabled(true);
  } else {
    part<BoxCollider>(*parking, "BoxCollider").setEnabled(true);
    arrow->target = Ref<Transform>(&parking->transform());
  }
}

std::string GateReminder::due() const {
  if (!GameController::isstarted || GameController::IsGamePaused || GameController::IsGameOver) return {};
  const WayPointChange* route = getComponent<WayPointChange>();
  if (!route || !route->enabled()) return {};
  const int k = route->current();
  if (k < 0 || static_cast<size_t>(k) >= route->wayPoints.size()) return {};
  const GameObject* gate = route->wayPoints[static_cast<size_t>(k)].get();
  const BoxCollider* trigger = gate ? gate->getComponent<BoxCollider>() : nullptr;
  // Passed (hidden) or not yet open: nothing to go back to.
  if (!trigger || !trigger->enabled() || !gate->activeInHierarchy()) return {};
  const Vec3 to = gate->transform().position() - transform().position();
  const Vec3 f = transform().forward();
  // Height is ignored, so slopes do not affect the angle. The check below also keeps a zero
  // length, such as a vehicle pointing straight up, out of the division.
  const float toLen = std::hypot(to.x, to.z), fLen = std::hypot(f.x, f.z);
  if (toLen <= kNearMetres || fLen < 1e-4f) return {};
  const float cosOff = (to.x * f.x + to.z * f.z) / (toLen * fLen);
  // A cosine falls as the angle grows, so larger values mean the gate is still ahead. Facing (0,
  // 0, 1) with the gate 5 m aside and 12 m back, toLen is 13 and cosOff about -0.92, below cos 90
  // = 0, so the line is due.
  if (cosOff >= std::cos(glm::radians(kBehindDegrees))) return {};
  return "Go back to gate " + std::to_string(k + 1);
}

void GateReminder::update() {
  if (const std::string line = due(); !line.empty()) ui::notice(world(), line);
}

void registerRouteTypes(Registry& r) {
  r.add<WayPointChange, Behaviour>("WayPointChange")
      .field("wayPoints", &WayPointChange::wayPoints)
      .field("greenMaterial", &WayPointChange::greenMaterial)
      .field("parking", &WayPointChange::parking)
      .required()
      .field("arrow", &WayPointChange::arrow)
      .required();
  r.add<GateReminder, Behaviour>("GateReminder");
}

}  // namespace farm::game
