// A mission-sized scene in plain Bullet, with no engine around it: the yardstick the physics
// benchmark holds the engine against. Same contents as the engine's bench scene (mesh ground
// of 20k triangles, a tractor and trailer on ray-cast wheels with a joint, 20 bales, 6
// kinematic cars on a loop, N static triggers kept in their own collision world fed by one
// mirror per moving part, none when N is 0), stepped the way the engine steps it.
#pragma once

#include <cstddef>
#include <memory>

namespace farm {

class PlainBulletScene {
 public:
  explicit PlainBulletScene(int triggers);
  ~PlainBulletScene();
  PlainBulletScene(const PlainBulletScene&) = delete;
  PlainBulletScene& operator=(const PlainBulletScene&) = delete;
  // One 0.02 s step: move the cars, wheel forces, solver, trigger overlaps.
  void step();
  size_t touchingTriggerPairs() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Heights of the bench ground: `n` x `n` cells of `cell` metres, gentle bumps.
float benchGroundHeight(float x, float z);

}  // namespace farm
