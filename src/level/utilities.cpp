/*
 * Holds three independent helpers: screen scaling, an object that outlives scene loads, and a
 * timed slide. Only Forever keeps state across scenes, in one reference shared by its instances.
 */
#include "level/utilities.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace farm::game {
namespace {
Ref<Forever> foreverInstance;
}

// A value of 400 on a screen 1600 wide gives 400 / 800 * 1600 = 800.
float Util::getX(const World& world, float valX) {
  return valX / 800.0f * 100.0f / 100.0f * static_cast<float>(world.screen().width);
}
float Util::getY(const World& world, float valY) {
  return valY / 480.0f * 100.0f / 100.0f * static_cast<float>(world.screen().height);
}
float Util::percX(const World& world, float valX) { return getX(world, valX); }
float Util::percY(const World& world, float valY) { return getY(world, valY); }

bool Util::isBackKeyPressed(const World& world) {
  const Input* input = world.get<Input>();
  return input && input->keyDown("Escape");
}

Forever* Forever::forever() { return foreverInstance.get(); }

void Forever::start() {
  // A newcomer that meets a live instance removes its own object and returns before touching the
  // shared reference, so the older one stays.
  if (Forever* live = forever(); live && live != this && !live->gameObject().isDestroyed()) {
    world().destroy(gameObject());
    return;
  }
  Forever* found = world().findComponentOfType<Forever>();
  foreverInstance = found ? found : this;
  world().keepOnLoad(gameObject());
}

void Forever::update() {
  const int b = world().buildIndex();
  // Index 12 is exempt although it lies above the range that removes the object.
  if (b >= 2 && b != 12) world().destroy(gameObject());
}

void loadingMovement::start() {
  move = false;
  invoke("stop", kSlideSeconds);
}

void loadingMovement::update() {
  // The step ignores frame time, so the distance depends on frame rate: 60 frames a second for 2 s
  // moves it 120 * -2.5 = -300.
  if (!move) transform().translate({kStepPerFrame, 0.0f, 0.0f});
}

void loadingMovement::stop() { move = true; }

void registerUtilityTypes(Registry& r) {
  r.add<Forever, Behaviour>("Forever");
  r.add<loadingMovement, Behaviour>("loadingMovement")
      .field("car", &loadingMovement::car)
      .field("move", &loadingMovement::move)
      .method("stop", &loadingMovement::stop);
}

}  // namespace farm::game
