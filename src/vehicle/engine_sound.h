// The engine hum: `EngineSound` sets its audio source's pitch and volume from the vehicle
// controller's rpm and throttle each frame, so the sound follows the pedals.
// Must not touch: the controller; other audio sources (crash and hitch sounds are others').
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
class VehicleController;
class AudioSource;
}  // namespace farm

namespace farm::game {

class EngineSound final : public Behaviour {
 public:
  Ref<VehicleController> vehicle;  // empty: the controller up the hierarchy
  Ref<AudioSource> source;         // empty: the source on this object

  void start() override;
  void update() override;
};

void registerEngineSoundTypes(Registry& r);

}  // namespace farm::game
