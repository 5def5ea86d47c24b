/*
 * Drives the fork carriage and settles bales on the trolley. Button methods set direction flags,
 * and `Lift::update` turns them into steps of height and spread and writes the positions. The two
 * classes meet only through tags: a bale that lands retags itself "loaded", and `Lift` counts that
 * tag afresh each frame.
 */
#include "missions/forklift.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"

namespace farm::game {

namespace {

BoxCollider& forkCollider(const Ref<GameObject>& forks) {
  BoxCollider* box = forks->getComponent<BoxCollider>();
  if (!box) throw SceneFault("forks BoxCollider");
  return *box;
}

}  // namespace

void Lift::start() {
  yy = kStart;
  rightfork = Ref<GameObject>(world().find("right_fork"));
  // The name must match the scene object's as it is spelled here; `update` passes over a tine that
  // was not found.
  leftfork = Ref<GameObject>(world().find("left_frok"));
  _xx = -kSpreadOpen;
  xx = kSpreadOpen;
}

void Lift::update() {
  if (opening) {
    if (_xx > -kSpreadOpen) _xx -= kSpreadStep;
    if (xx < kSpreadOpen) xx += kSpreadStep;
  }
  if (closing) {
    // The test comes before the step, so closing runs 0.95, 0.85, 0.75 and rests a little inside
    // 0.8.
    if (_xx < -kSpreadClosed) _xx += kSpreadStep;
    if (xx > kSpreadClosed) xx -= kSpreadStep;
  }
  balses.clear();
  for (GameObject* o : world().findAllWithTag("loaded")) balses.emplace_back(o);
  // `completed` keeps the report from being scheduled again while the three tags stay in place.
  if (balses.size() == kBales && !completed) {
    completed = true;
    invoke("gameOver", kReportDelay);
  }
  Transform& carriage = forks->transform();
  const Vec3 at{0, yy, kForkZ};
  // An unchanged write would still make physics rebuild the forklift's compound.
  if (carriage.localPosition() != at) carriage.setLocalPosition(at);
  // The tines follow the spread across the carriage (their own height and reach stay).
  for (auto [fork, x] : {std::pair{&rightfork, xx}, std::pair{&leftfork, _xx}}) {
    GameObject* f = fork->get();
    if (!f) continue;
    Transform& ft = f->transform();
    if (ft.localPosition().x != x) ft.setLocalPosition({x, ft.localPosition().y, ft.localPosition().z});
  }
  if (up && yy < kTop) yy += kStep;
  // `yy` starts at -0.8, under `kBottom`, so moving down has no effect until the carriage has
  // risen above -0.7.
  if (down && yy > kBottom) yy -= kStep;
}

// Contact points without both colliders are passed over. A bale tagged here no longer matches
// "silage", so repeated contact calls leave it alone.
void Lift::mark(const Collision& c) {
  for (const ContactPoint& p : c.contacts) {
    if (!p.thisCollider || !p.otherCollider) continue;
    if (p.thisCollider->gameObject().compareTag("lift") && p.otherCollider->gameObject().compareTag("silage"))
      p.otherCollider->gameObject().setTag("lift");
  }
}

void Lift::onTriggerStay(Collider&) {
  // `dropped` limits the switch to the first of the repeated stay calls; `onTriggerExit` clears it
  // and turns the collider back on.
  if (dropped || !gameObject().compareTag("lift")) return;
  dropped = true;
  forkCollider(forks).setEnabled(false);
}

void Lift::onTriggerExit(Collider&) {
  if (!dropped || !gameObject().compareTag("lift")) return;
  dropped = false;
  forkCollider(forks).setEnabled(true);
}

void Lift::gameOver() { sendResult(world(), kMissionCompleted); }

void Lift::moveUp() {
  up = true;
  down = false;
}
void Lift::moveDwon() {
  up = false;
  down = true;
}
void Lift::stop() { up = down = false; }
void Lift::open() {
  opening = true;
  closing = false;
}
void Lift::close() {
  opening = false;
  closing = true;
}
void Lift::normal() { opening = closing = false; }

void Loaded::start() { trolley = Ref<GameObject>(world().find("body_trolley")); }

void Loaded::onContactEnter(const Collision& c) {
  if (collided || !c.gameObject || c.gameObject->name() != "surface") return;
  collided = true;
  GameObject& bale = gameObject();
  // From here `Lift::update` counts the bale. `collided` was set first, so a further touch cannot
  // place it twice.
  bale.setTag("loaded");
  if (auto* mesh = bale.getComponent<MeshCollider>()) mesh->setEnabled(false);
  if (auto* body = bale.getComponent<Rigidbody>()) world().destroy(*body);
  bale.transform().setPosition(pos);
  bale.transform().setLocalEulerAngles({0, kPlacedYaw, 0});
  setEnabled(false);
}

void registerForkliftTypes(Registry& r) {
  r.add<Lift, Behaviour>("Lift")
      .field("forks", &Lift::forks)
      .required()
      .method("moveUp", &Lift::moveUp)
      .method("moveDwon", &Lift::moveDwon)
      .method("stop", &Lift::stop)
      .method("open", &Lift::open)
      .method("close", &Lift::close)
      .method("normal", &Lift::normal)
      .method("gameOver", &Lift::gameOver);
  r.add<Loaded, Behaviour>("Loaded").field("pos", &Loaded::pos).field("trolley", &Loaded::trolley);
}

}  // namespace farm::game
