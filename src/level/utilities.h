// Small pieces the rest of the game leans on:
//   Util            layout values designed for an 800 x 480 screen, scaled to the World's
//                   screen (pixels), single precision throughout; stateless.
//   Forever         keeps its object alive through the front-end scenes (build indices 0,
//                   1 and 12) and removes it on any other; one live instance at a time.
//   loadingMovement slides a loading picture for 2 s of scaled time, a fixed step a frame.
// Must not touch: the level flags or the progress store.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class World;
}  // namespace farm

namespace farm::game {

class Util {
 public:
  // valX / 800 * 100 / 100 * screen width, evaluated in that order.
  static float getX(const World& world, float valX);
  // valY / 480 * 100 / 100 * screen height.
  static float getY(const World& world, float valY);
  static float percX(const World& world, float valX);
  static float percY(const World& world, float valY);
  // True in the frame in which Escape (the phone's back key) goes down.
  static bool isBackKeyPressed(const World& world);
};

class Forever final : public Behaviour {
 public:
  // The one live instance; reads null once its object is gone.
  static Forever* forever();

  void start() override;
  void update() override;
};

class loadingMovement final : public Behaviour {
 public:
  Ref<Transform> car;  // set in the scene; the slide does not use it
  bool move = false;   // the slide has ended

  static constexpr float kStepPerFrame = -2.5f;  // units along the own x axis
  static constexpr float kSlideSeconds = 2.0f;

  void start() override;
  void update() override;
  void stop();
};

void registerUtilityTypes(Registry& r);

}  // namespace farm::game
