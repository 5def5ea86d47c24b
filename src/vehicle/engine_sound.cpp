/*
 * Copies the engine's pitch and volume from the vehicle controller to an audio source every frame,
 * after `start` has filled whichever of the two references was left empty.
 */
#include "vehicle/engine_sound.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/vehicles/vehicles.h"

namespace farm::game {

void EngineSound::start() {
  if (!vehicle) vehicle = Ref<VehicleController>(gameObject().getComponentInParent<VehicleController>());
  if (!source) source = Ref<AudioSource>(getComponent<AudioSource>());
}

void EngineSound::update() {
  VehicleController* v = vehicle.get();
  AudioSource* s = source.get();
  // Without a controller or source the frame is skipped.
  if (!v || !s) return;
  s->pitch = v->enginePitch();
  s->volume = v->engineVolume();
}

void registerEngineSoundTypes(Registry& r) {
  r.add<EngineSound, Behaviour>("EngineSound").field("vehicle", &EngineSound::vehicle).field("source", &EngineSound::source);
}

}  // namespace farm::game
