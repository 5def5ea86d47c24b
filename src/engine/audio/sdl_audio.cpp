/*
 * Opens one SDL playback device and feeds it mono float samples through SDL's queue. Each mix()
 * turns elapsed seconds into a whole number of frames, has mixVoices fill buffer_ and queues the
 * result. If the subsystem or the device fails to open, device_ stays 0 and mix() returns at once.
 */
#include "engine/audio/sdl_audio.h"

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

namespace farm {
namespace {

constexpr int kRate = 44100;
constexpr double kMaxQueuedSeconds = 0.15;

class SdlAudio final : public AudioBackend {
 public:
  SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::warning(std::string("no sound: SDL audio did not start (") + SDL_GetError() + "); playing silently");
      return;
    }
    initialised_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    // With 0 allowed changes SDL converts to the hardware's format itself, so mix() can rely on
    // kRate and mono floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      Log::warning(std::string("no sound device (") + SDL_GetError() + "); playing silently");
      return;
    }
    // SDL opens devices paused; without this the queue would never play.
    SDL_PauseAudioDevice(device_, 0);
  }
  ~SdlAudio() override {
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void mix(Audio& audio, double seconds) override {
    if (!device_) return;
    // Keeps the part of a frame that does not fit: 0.0001 s is 4.41 frames, so 4 are mixed and
    // 0.41 waits for the next call.
    carry_ += seconds * kRate;
    const int frames = static_cast<int>(carry_);
    carry_ -= frames;
    if (frames <= 0) return;
    const double queued = static_cast<double>(SDL_GetQueuedAudioSize(device_)) / sizeof(float) / kRate;
    // carry_ has already given up these frames, so they are dropped and not made up later.
    if (queued > kMaxQueuedSeconds) return;
    mixVoices(audio, kRate, frames, buffer_);
    SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float)));
  }

  bool open() const { return device_ != 0; }

 private:
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  double carry_ = 0;
  std::vector<float> buffer_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSdlAudioBackend() { return std::make_unique<SdlAudio>(); }

bool sdlAudioDeviceOpen(const AudioBackend& backend) {
  auto* s = dynamic_cast<const SdlAudio*>(&backend);
  return s && s->open();
}

}  // namespace farm
