// Sound output on SDL2 for the desktop build: each frame the mixer's samples for that
// frame are queued to the device (no audio thread of ours; SDL plays the queue).
//
// With no sound device the backend stays silent after one warning; SDL_AUDIODRIVER=dummy
// gives a device that swallows the queue (CI). The queue is kept under about 150 ms, so a
// run faster than real time (fixed frame time) drops sound rather than lag behind.
#pragma once

#include <memory>

#include "engine/audio/audio.h"

namespace farm {

std::unique_ptr<AudioBackend> makeSdlAudioBackend();
// Whether `backend` (made above) has a device open.
bool sdlAudioDeviceOpen(const AudioBackend& backend);

}  // namespace farm
