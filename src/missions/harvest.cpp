/*
 * Counts cut plants into bales, grows a crop, and marks strips still standing. In `Harvesting`,
 * the trigger switches a plant off and raises `counter`; at the 200th it sets `create`, and
 * `update` then sends out bale `number` and advances it. The plant search runs anew each frame, so
 * completion follows from which plants are still found, not from the count.
 */
#include "missions/harvest.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "level/delayed_report.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"

namespace farm::game {

namespace {

void report(World& w) { sendResult(w, kMissionCompleted); }

}  // namespace

void Harvesting::start() { number = 0; }

// The bale in production, or null past the end of `bales` (more plants than the scene has
// bales for: the extra bales are skipped, said once).
GameObject* Harvesting::bale(const char* when) {
  if (number < 0 || static_cast<size_t>(number) >= bales.size()) {
    if (!warnedBales_) {
      warnedBales_ = true;
      Log::warning(gameObject().path() + ": Harvesting has no bale " + std::to_string(number) + " to " + when + " (bales holds " +
                   std::to_string(bales.size()) + "); the plants are counted without one");
    }
    return nullptr;
  }
  return &*bales[static_cast<size_t>(number)];
}

void Harvesting::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  if (!o.compareTag("maize") && !other.attachedRigidbody()) {
    if (!warnedSolid_) {
      warnedSolid_ = true;
      Log::warning(gameObject().path() + ": Harvesting leaves " + o.path() +
                   " alone: it is neither a \"maize\" plant nor a body");
    }
    return;
  }
  o.setActive(false);
  ++counter;
  if (counter == kBaleShown)
    if (GameObject* b = bale("show")) b->setActive(true);
  if (counter == kBaleDone) {
    // With the count back at 0, the 300th plant overall is the next to reach 100.
    counter = 0;
    create = true;
  }
}

void Harvesting::update() {
  maizePlants.clear();
  for (GameObject* o : world().findAllWithTag("maize")) maizePlants.emplace_back(o);
  if (maizePlants.empty() && !completed) {
    completed = true;
    invoke("gameOver", kReportDelay);
  }
  if (!create) return;
  GameObject* b = bale("push out");
  // Advancing past a missing bale also clears the request, so the harvest goes on without one.
  if (!b) {
    create = false;
    ++number;
    return;
  }
  // From 0, `xx` takes 13 steps of 0.2 to -2.6, the first value not above -2.5; the update after
  // that releases the bale.
  if (xx > kPushOutX) {
    xx -= kPushStep;
    b->transform().setLocalPosition({xx, yy, kChuteZ});
  } else {
    b->addComponent<Rigidbody>().setMass(baleMass);
    // Without a parent the bale no longer rides with the machine, and its new body leaves it to
    // physics.
    b->transform().setParent(nullptr);
    create = false;
    ++number;
  }
  if (yy < kRiseTo) yy += kPushStep;
}

void Harvesting::gameOver() { report(world()); }

void Crop::update() {
  if (grown_) return;
  // Growth from 0.2 by 0.0015 takes about 534 frames and ends near 1.001; the next update sets
  // `grown_`, and later ones return at once.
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
  if (deferWhilePaused(*this, "missionCompleted")) return;  // a pause never loses the win
  missionComplete = true;
  report(world());
}

bool StripMark::standing() const {
  const Vec3 c = transform().position();
  for (const GameObject* o : world().findAllWithTag("maize")) {
    const Vec3 d = o->transform().position() - c;
    // Height is ignored, and `size` is the full width: with x 4, a plant up to 2 m to either side
    // counts.
    if (std::abs(d.x) <= size.x / 2 && std::abs(d.z) <= size.z / 2) return true;
  }
  return false;
}

void StripMark::lateUpdate() {
  if (!glow) return;
  const bool live = standing();
  if (glow->activeSelf() != live) glow->setActive(live);
}

void registerHarvestTypes(Registry& r) {
  r.add<Harvesting, Behaviour>("Harvesting")
      .field("bales", &Harvesting::bales)
      .field("baleMass", &Harvesting::baleMass)
      .method("gameOver", &Harvesting::gameOver);
  r.add<StripMark, Behaviour>("StripMark").field("size", &StripMark::size).field("glow", &StripMark::glow);
  r.add<Crop, Behaviour>("Crop").field("crops", &Crop::crops).method("missionCompleted", &Crop::missionCompleted);
}

}  // namespace farm::game
