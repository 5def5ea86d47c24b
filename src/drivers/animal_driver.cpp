#include "drivers/animal_driver.h"

#include <cmath>

#include "drivers/steering.h"
#include "engine/physics/character.h"
#include "engine/physics/physics.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "missions/load_animal.h"

namespace farm::drivers {

namespace {

using game::GameController;

game::LoadAnimal* findAnimal(World& w) {
  for (Behaviour* b : w.behaviours())
    if (auto* l = dynamic_cast<game::LoadAnimal*>(b)) return l;
  return nullptr;
}

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

AnimalDriver::AnimalDriver() {
  // The loaded rig's way is the farm road, long and open: it keeps up a little more speed.
  drive_.cruise = 9;
}

std::string AnimalDriver::failure() const {
  std::string why = LevelDriver::failure();
  return why.empty() ? drive_.failure() : why;
}

void AnimalDriver::fail(const std::string& why) {
  LevelDriver::fail(why);
  phase_ = Phase::Done;
}

bool AnimalDriver::plan(World& w, const game::LoadAnimal& load) {
  (void)w;
  if (!load.target || !load.slope) return false;
  const Transform& ramp = load.slope->transform();
  const auto* box = load.slope->getComponent<BoxCollider>();
  const float half = box ? box->size().z * 0.5f : 2.0f;
  const Vec3 a = ramp.transformPoint({0, 0, half}), b = ramp.transformPoint({0, 0, -half});
  const Vec3 top = flat(a.y > b.y ? a : b), foot = flat(a.y > b.y ? b : a);
  const Vec3 up = glm::normalize(top - foot);  // along the ramp, uphill
  const Vec3 goal = flat(load.target->transform().position());
  if (load.unloading) points_ = {top + up * 0.9f, top, foot, foot - up * 1.5f, goal};
  else points_ = {foot - up * 2.5f, foot - up * 0.3f, top + up * 0.6f, goal};
  next_ = 0;
  return true;
}

void AnimalDriver::playAsNovice(Reflexes& r) {
  reflexes_ = &r;
  drive_.playAsNovice(r);
  r.onFrame([this](World& w) {
    if (auto p = late_.take(w))
      if (const GameObject* pad = p->pad.get(); pad && pad->activeInHierarchy()) pushNow(w, *pad, p->stick);
  });
}

void AnimalDriver::push(World& w, const GameObject& pad, Vec2 stick) {
  if (!reflexes_) return pushNow(w, pad, stick);
  // The thumb's error holds a while, each way apart, until the eye sees it.
  if (Reflexes::now(w) >= gainUntil_) {
    gain_ = {reflexes_->gain(), reflexes_->gain()};
    gainUntil_ = Reflexes::now(w) + 0.5;
  }
  Vec2 s = stick * gain_;
  if (const float n = glm::length(s); n > 1) s /= n;
  // The animal turns a fixed step and walks at one pace past a small push, so what the
  // thumb gets wrong that shows is how long each push lasts: held, as a pedal is.
  late_.decide(w, *reflexes_, Push{Ref<GameObject>(const_cast<GameObject*>(&pad)), s}, true);
}

void AnimalDriver::pushNow(World& w, const GameObject& pad, Vec2 stick) {
  Vec2 centre;
  const auto* rect = pad.getComponent<ui::RectTransform>();
  if (!rect || !ui::elementCentre(w, pad.path(), centre)) return fail("the joystick " + pad.path() + " is no UI element");
  if (!down_) {
    // Down at the centre, where the pad surely takes it; the push follows as a drag.
    at_ = centre;
    ui::touch(w, kFinger, TouchPhase::Began, at_);
    down_ = true;
    return;
  }
  at_ = centre + stick * (rect->screenRect().width * 0.5f);
  ui::touch(w, kFinger, TouchPhase::Moved, at_);
}

void AnimalDriver::lift(World& w) {
  late_.clear();
  if (!down_) return;
  ui::touch(w, kFinger, TouchPhase::Ended, at_);
  down_ = false;
}

void AnimalDriver::step(World& w) {
  // Once the rig drives, the route's driver has the controls, its gate with them.
  if (phase_ == Phase::Driving) return drive_.step(w);
  LevelDriver::step(w);
}

void AnimalDriver::ended(World& w) {
  lift(w);
  phase_ = Phase::Done;
}

void AnimalDriver::play(World& w) {
  game::LoadAnimal* load = findAnimal(w);
  if (!load) return fail("no LoadAnimal in the scene");

  if (phase_ == Phase::Waiting) {
    // A player reads the objective first.
    if (!GameController::isstarted) return;
    if (!plan(w, *load)) return fail("the animal has no target or ramp");
    last_ = load->transform().position();
    phase_ = Phase::Walking;
  }

  // Arrived: the joystick goes. Loading hands the rig over; unloading waits for the result.
  const GameObject* pad = load->joystik.get();
  if (!pad) return fail("the animal has no joystick");
  if (!pad->activeInHierarchy()) {
    lift(w);
    const GameObject* controls = w.findByPath("Canvas/Controls");
    if (!load->unloading && controls && controls->activeInHierarchy()) phase_ = Phase::Driving;
    return;
  }

  const Transform& animal = load->transform();
  while (next_ + 1 < points_.size() && glm::length(flat(animal.position()) - points_[next_]) < reach) ++next_;
  const float b = bearing(animal, points_[next_]);
  Vec2 stick{0, 1};
  if (std::abs(b) > turnOnSpot) stick = {b > 0 ? 1.0f : -1.0f, 0};
  else if (std::abs(b) > aligned) stick = {b > 0 ? 0.75f : -0.75f, 0.75f};
  // A walk holds the animal's height (the move has no downward part), so down a ramp it
  // would stride out into the air: let go for a frame whenever it is off the ground.
  const auto* feet = load->getComponent<CharacterController>();
  if (feet && !feet->isGrounded() && stick.y > 0) stick = {0, 0};
  push(w, *pad, stick);

  const Vec3 p = animal.position();
  still_ = (stick.y > 0 && glm::length(p - last_) < 0.002f) ? still_ + 1 : 0;
  last_ = p;
  if (still_ > stuckFrames) {
    lift(w);
    fail("the animal is stuck at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")");
  }
}

}  // namespace farm::drivers
