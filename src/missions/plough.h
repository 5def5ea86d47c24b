// Ploughing: `Plough` on the implement a tractor carries. Every frame it casts one ray
// along the implement's own down axis, from `Rayheight` above its origin; a patch that is
// the nearest hit takes the ploughed-soil material `mat`, loses its box collider and its
// "Box" tag. Once no patch is left it sends "GameOverMessage" 1 to "Main Camera" 1.5 s
// later, whatever the level flags say (the level controller keeps one result per play).
//
// A patch is an active object tagged "Box" with a mesh renderer and a box collider and no
// rigid body on it or above it: the vehicles' guard colliders carry "Box" for the crash
// rule and must neither hold the mission open nor be "ploughed".
// Must not touch: anything but the patch under the ray.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class Material;
}  // namespace farm

namespace farm::game {

class Plough final : public Behaviour {
 public:
  static constexpr float kRayLength = 15;
  static constexpr float kReportDelay = 1.5f;  // scaled seconds

  static bool movingFwd;  // kept for the scenes; nothing reads it

  float Rayheight = 0.5f;
  std::shared_ptr<Material> mat;

  void start() override;
  void update() override;
  void gameOver();

  static bool isPatch(const GameObject& o);
  bool completed() const { return completed_; }

 private:
  std::vector<Ref<GameObject>> patches;  // this frame's, before its ploughing
  bool completed_ = false;
};

void registerPloughTypes(Registry& r);

}  // namespace farm::game
