/*
 * Renders one block of mono output by resampling each voice at its pitch and summing the results.
 * Voices are only read here: their positions come from Audio's own advance.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"

namespace farm {

void mixVoices(const Audio& audio, int deviceRate, int frames, std::vector<float>& out) {
  // A negative count would turn into a huge size_t, hence the max.
  out.assign(static_cast<size_t>(std::max(frames, 0)), 0.0f);
  if (deviceRate <= 0 || frames <= 0) return;
  for (const Voice& v : audio.voices()) {
    auto* source = static_cast<AudioSource*>(Entity::resolve(v.source));
    if (!source) continue;
    const float gain = audio.gainOf(v);
    const auto& samples = v.clip->samples();
    if (gain <= 0 || samples.empty()) continue;
    const double pitch = std::max(0.0, static_cast<double>(source->pitch));
    const double rate = v.clip->sampleRate();
    const double length = v.clip->length();
    const bool loops = !v.oneShot && source->loop;
    const double step = pitch / deviceRate;  // clip seconds per device sample
    // Steps back one block from the current position: at 0.1 s, pitch 1, 48000 Hz and 800 frames,
    // reading starts at 0.0833.
    double t = v.position - step * frames;
    for (int i = 0; i < frames; ++i, t += step) {
      double at = t;
      // fmod keeps the sign, so adding length lifts a negative time into the previous round: -0.01
      // in a 0.5 s loop reads at 0.49.
      if (loops) at = std::fmod(std::fmod(at, length) + length, length);
      if (at < 0 || at >= length) continue;  // before its start this frame, or after its end
      const double pos = at * rate;
      const size_t i0 = static_cast<size_t>(pos);
      // The last sample blends into the first in a loop, and otherwise holds its own value.
      const size_t i1 = i0 + 1 < samples.size() ? i0 + 1 : (loops ? 0 : i0);
      const float frac = static_cast<float>(pos - static_cast<double>(i0));
      out[static_cast<size_t>(i)] += gain * (samples[i0] + (samples[i1] - samples[i0]) * frac);
    }
  }
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
}

}  // namespace farm
