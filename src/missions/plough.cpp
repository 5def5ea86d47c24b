/*
 * Turns soil patches into ploughed ones under a moving ray and reports the mission once none
 * remain. Every update first lists the remaining patches, then ploughs at most one, so the end is
 * noticed an update after the last patch changes.
 */
#include "missions/plough.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "level/game_controller.h"
#include "level/scene_camera.h"

namespace farm::game {

namespace {
constexpr uint32_t kAllLayers = ~0u;  // patches may sit on the ignore-ray-casts layer
}

bool Plough::movingFwd = false;

bool Plough::isPatch(const GameObject& o) {
  return o.compareTag("Box") && o.getComponent<MeshRenderer>() && o.getComponent<BoxCollider>() &&
         !o.getComponentInParent<Rigidbody>();
}

void Plough::start() { movingFwd = false; }

void Plough::update() {
  patches.clear();
  for (GameObject* o : world().findAllWithTag("Box"))
    if (isPatch(*o)) patches.emplace_back(o);

  const Transform& t = transform();
  const Vec3 up = t.up();
  RaycastHit hit;
  if (Physics::of(world()).raycast(t.position() + up * Rayheight, -up, hit, kRayLength, kAllLayers)) {
    GameObject& o = hit.collider->gameObject();
    // isPatch looks at the object, so the cast also makes sure that the collider hit is itself the
    // box.
    if (isPatch(o) && dynamic_cast<BoxCollider*>(hit.collider)) {
      if (!mat) throw SceneFault("mat");
      o.getComponent<MeshRenderer>()->setMaterial(mat);
      hit.collider->setEnabled(false);
      // Losing the tag is what takes the patch off the next list, since isPatch does not ask
      // whether the collider is enabled.
      o.setTag("Untagged");
    }
  }

  if (!completed_ && patches.empty()) {
    // The latch keeps later updates, which also find an empty list, from scheduling the report
    // again.
    completed_ = true;
    invoke("gameOver", kReportDelay);
  }
}

void Plough::gameOver() { sendResult(world(), kMissionCompleted); }

void registerPloughTypes(Registry& r) {
  r.add<Plough, Behaviour>("Plough")
      .field("Rayheight", &Plough::Rayheight)
      .field("mat", &Plough::mat)
      .method("gameOver", &Plough::gameOver);
}

}  // namespace farm::game
