// The software mixer and the SDL output on the dummy driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sdl_audio.h"
#include "engine/core/log.h"
#include "support/fixtures.h"

namespace farm {
namespace {

class MixerTest : public testing::Test {
 protected:
  void SetUp() override { test::registerAllTypes(); }
  // A ramp clip: sample i holds i / n, so a read position shows as a value.
  std::shared_ptr<AudioClip> ramp(int n, int rate) {
    // With 1000 samples at 1000 per second, sample 250 is 0.25 and sounds at 0.25 s, so the output
    // divided by the gain is the time in the clip.
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<float>(i) / n;
    return std::make_shared<AudioClip>(rate, std::move(s));
  }
  World world_;
};

TEST_F(MixerTest, RendersTheFrameThatEndedAtEachVoicePositionWithItsGainAndPitch) {
  AudioSource& s = world_.createObject("Src").addComponent<AudioSource>();
  s.clip = ramp(1000, 1000);  // one second
  s.volume = 0.5f;
  s.pitch = 2;
  s.play();
  Audio& audio = Audio::of(world_);
  world_.runFrame(0.1);  // position 0.2 s into the clip
  std::vector<float> out;
  // The buffer covers the frame just run, clip time 0 to 0.2 s. Sample 50 lies half way at 0.1 s
  // and sample 99 at 2 * 0.099 = 0.198 s, each then halved by the volume.
  mixVoices(audio, 1000, 100, out);  // 0.1 s of device time = 0.2 s of clip at pitch 2
  ASSERT_EQ(out.size(), 100u);
  EXPECT_NEAR(out[0], 0.5f * 0.0f, 1e-4);
  EXPECT_NEAR(out[50], 0.5f * 0.1f, 1e-4);
  EXPECT_NEAR(out[99], 0.5f * 0.198f, 1e-4);

  s.stop();
  // The vector still holds the earlier sound, so this also shows that mixing with no voices
  // overwrites it with silence.
  mixVoices(audio, 1000, 10, out);
  for (float v : out) EXPECT_EQ(v, 0);
}

TEST_F(MixerTest, OverlappingVoicesAddAndClip) {
  AudioSource& s = world_.createObject("Src").addComponent<AudioSource>();
  auto loud = std::make_shared<AudioClip>(100, std::vector<float>(100, 0.75f));
  s.playOneShot(loud);
  s.playOneShot(loud);
  world_.runFrame(0.1);
  std::vector<float> out;
  // Two voices of 0.75 add up to 1.5, which is limited to 1 and doesn't wrap or overshoot.
  mixVoices(Audio::of(world_), 100, 10, out);
  for (float v : out) EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(MixerTest, SdlBackendRunsOnTheDummyDriver) {
  // Set before the backend is made, as SDL reads the driver's name when its audio starts. The
  // dummy driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto backend = makeSdlAudioBackend();
  EXPECT_TRUE(sdlAudioDeviceOpen(*backend));
  Audio& audio = Audio::of(world_);
  audio.setBackend(std::move(backend));
  AudioSource& s = world_.createObject("Src").addComponent<AudioSource>();
  s.clip = ramp(4410, 44100);
  // The clip is 4410 / 44100 = 0.1 s long and the frames below take 0.5 s, so without looping it
  // would have ended.
  s.loop = true;
  s.play();
  test::runFrames(world_, 30);
  EXPECT_TRUE(s.isPlaying());
  audio.setBackend(nullptr);
}

TEST_F(MixerTest, NoSoundDeviceMeansSilenceAfterOneWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Log::Capture log;
  Log::setQuiet(true);
  auto backend = makeSdlAudioBackend();
  Log::setQuiet(false);
  // The environment belongs to the whole process, so the working driver is put back for whatever
  // opens audio next.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(sdlAudioDeviceOpen(*backend));
  // Counted here and again after playing: the one warning comes from opening the device, and later
  // sounds add none.
  EXPECT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.hasMessage("silently"));
  Audio& audio = Audio::of(world_);
  audio.setBackend(std::move(backend));
  AudioSource& s = world_.createObject("Src").addComponent<AudioSource>();
  s.clip = ramp(100, 100);
  s.play();
  test::runFrames(world_, 3);  // plays go on being recorded
  EXPECT_EQ(audio.plays().size(), 1u);
  EXPECT_EQ(log.messages().size(), 1u);
}

}  // namespace
}  // namespace farm
