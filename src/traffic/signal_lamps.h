// The lamps on a crossing's post: `SignalLamps` lights the red, yellow or green lamp to
// follow the phase of one `SignalController`, whether or not its on-screen picture is shown.
// An ending green blinks (see SignalController). Red sits on top, green at the bottom, and each lamp has its own shape, so the
// post reads without colour too. It only swaps the lamps' materials.
#pragma once

#include <memory>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class Material;
class MeshRenderer;
}  // namespace farm

namespace farm::game {

class SignalController;

class SignalLamps final : public Behaviour {
 public:
  Ref<SignalController> light;
  Ref<MeshRenderer> redLamp, yellowLamp, greenLamp;
  std::shared_ptr<Material> redOn, redOff, yellowOn, yellowOff, greenOn, greenOff;

  void update() override;

 private:
  int shown_ = -1;  // phase the lamps show: 0 red, 1 yellow, 2 green, 3 green blinking dark
};

void registerSignalLampTypes(Registry& r);

}  // namespace farm::game
