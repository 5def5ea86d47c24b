// A loaded scene copied into plain Bullet, for `farm --bench frame` and `--bench levels`.
#pragma once

#include <memory>

#include "engine/core/world.h"

namespace farm {

// The loaded scene's live bodies, colliders, triggers and wheel rays copied into a plain
// Bullet world with nothing of the engine around it: the yardstick of the frame bench.
// Triggers are collision objects without contact response; each wheel casts its ray and
// pushes its body by a spring, as the wheel colliders do.
class PlainCopy {
 public:
  explicit PlainCopy(World& w);
  ~PlainCopy();
  PlainCopy(const PlainCopy&) = delete;
  PlainCopy& operator=(const PlainCopy&) = delete;
  // One fixed step: the wheel rays' pushes, then the solver.
  void step();

  int bodies() const;
  int colliders() const;
  int triggers() const;
  int wheels() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace farm
