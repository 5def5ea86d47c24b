// First-commit stubs: real bodies follow.
#include "engine/audio/audio.h"

namespace farm {
void AudioSource::play() {}
void AudioSource::stop() {}
bool AudioSource::isPlaying() const { return false; }
bool AudioSource::isPlayingAnything() const { return false; }
double AudioSource::time() const { return 0; }
void AudioSource::playOneShot(std::shared_ptr<AudioClip>, float) {}
float AudioSource::rolloffGain(float) const { return 1; }
void AudioSource::onLiveChanged(bool) {}
void AudioListener::onLiveChanged(bool) {}
// Creates the world's Audio on the first request and returns it. The pointer is moved into add(),
// so the object has to be fetched again through get() for the return value.
Audio& Audio::of(World& w) { if (!w.get<Audio>()) w.add(std::make_unique<Audio>()); return *w.get<Audio>(); }
// Stores the volume as given, with no clamping.
void Audio::setMasterVolume(float v) { master_ = v; }
float Audio::gainOf(const Voice&) const { return 1; }
void Audio::beginFrame(World&) {}
void Audio::sceneUnloading(World&) {}
void registerAudioTypes(Registry&) {}
}  // namespace farm
