// The software mixer: turns the Audio service's live voices into mono samples at the
// device's rate. Pure arithmetic on the main thread; the SDL backend queues its output.
//
// Each call renders the last `frames` samples' worth of time that ended at the voices'
// current positions (Audio advances them first, then calls its backend), so successive
// frames join up. Gains come from Audio::gainOf (master, volume, one-shot scale,
// distance from the listener); pitch reads faster or slower through the clip, with linear
// interpolation between samples.
#pragma once

#include <vector>

namespace farm {

class Audio;

// Adds nothing to `out` if no voice plays; resizes `out` to `frames` and fills it.
void mixVoices(const Audio& audio, int deviceRate, int frames, std::vector<float>& out);

}  // namespace farm
