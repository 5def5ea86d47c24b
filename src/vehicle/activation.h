// Vehicle activation: `ActiveCarSeleced` activates, once at start, the vehicle stored under
// "myCar" (and its trailer) among the scene's inactive vehicles, and aims a follow camera at
// it. Vehicles 0 to 2 keep the scene's camera settings but the enabled follow camera is
// turned onto the chosen vehicle, so a player never follows an inactive one. A vehicle with
// `VehicleViews` is followed by its camera pivot (vehicle 3 too) and hands its pivot and
// inside camera to the camera and view buttons.
// Must not touch: vehicles and trailers other than the chosen one (nothing is deactivated).
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

class ActiveCarSeleced final : public Behaviour {
 public:
  std::vector<Ref<GameObject>> vehicles;       // 0 to 5
  std::vector<Ref<GameObject>> vehiclePivots;  // camera targets of 4 and 5
  std::vector<Ref<GameObject>> trailers;       // 0 to 3

  void start() override;
  void activeVehicle(int carNo);
};

void registerActivationTypes(Registry& r);

}  // namespace farm::game
