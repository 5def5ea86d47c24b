// `CarPosition`: the fly-in of a vehicle shown in the shop. Each frame it turns the vehicle
// a fixed step towards 220 degrees and brings it forward and down a fixed step, so the
// movement is counted in frames. `reset` puts the vehicle back at the far end of the path.
// Units: the vehicle's local position and Euler degrees.
// Must not touch: anything but its own object's transform.
#pragma once

#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

class CarPosition final : public Behaviour {
 public:
  static constexpr float kStartHeading = 190;
  static constexpr float kEndHeading = 220;
  static constexpr float kHeadingStep = 1.5f;
  static constexpr float kEndZ = 450;
  static constexpr float kZStep = 15;
  static constexpr float kEndY = -45;
  static constexpr float kYStep = 0.5f;

  bool done = false;

  void start() override;
  void update() override;
  void reset();

  Vec3 pathPosition() const { return {posX, posY, posZ}; }
  float heading() const { return rotY; }

 private:
  float posX = 0, posY = 0, posZ = 0;
  float rotY = 0;
  float xx = 0, yy = 0, zz = 0;
  float _x = 0, _y = 0, _z = 0;
};

void registerCarPositionTypes(Registry& r);

}  // namespace farm::game
