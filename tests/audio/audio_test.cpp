// Audio sources, one-shots, playing time and the record of plays, headless.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// A clip of `seconds` at 100 samples per second, with a path as Resources would give it.
std::shared_ptr<AudioClip> clipOf(Resources& res, const char* path, double seconds) {
  // The loader is kept by the resources after this function returns, so it captures the length by
  // value. Each call registers it again with its own length.
  res.registerKind("audio", [seconds](std::string_view p) -> std::shared_ptr<Asset> {
    // Paths outside "Test/" yield no clip, which is how the test of a missing clip gets one.
    if (p.substr(0, 5) != "Test/") return nullptr;
    // 0.1 seconds make 10 samples, all of the same level; these tests look at time and volume, not
    // at the wave.
    return std::make_shared<AudioClip>(100, std::vector<float>(static_cast<size_t>(seconds * 100), 0.5f));
  });
  return res.load<AudioClip>(path);
}

class AudioTest : public testing::Test {
 protected:
  void SetUp() override { test::registerAllTypes(); }
  AudioSource& source(const char* name = "Main Camera") { return world_.createObject(name).addComponent<AudioSource>(); }
  World world_;
};

TEST_F(AudioTest, PlaysAndOneShotsAreRecordedAndLogged) {
  AudioSource& s = source();
  s.rolloffMode = Rolloff::Linear;
  auto click = clipOf(world_.resources(), "Test/Button Click", 0.1);
  Log::Capture log;
  // One frame is run before the plays, and the record below gives their frame as 1.
  world_.runFrame(test::kFrame);
  s.playOneShot(click, 0.5f);
  s.clip = click;
  s.volume = 0.8f;
  s.play();
  const auto& plays = Audio::of(world_).plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].clip, "Test/Button Click");
  EXPECT_EQ(plays[0].source, "Main Camera");
  EXPECT_TRUE(plays[0].oneShot);
  // The record holds the volume at the moment of the play; setting the source to 0.8 afterwards
  // leaves this entry at 0.5.
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  EXPECT_EQ(plays[0].frame, 1);
  EXPECT_FALSE(plays[1].oneShot);
  EXPECT_FLOAT_EQ(plays[1].volume, 0.8f);
  // Fields of an event are parted by spaces, so the space inside the path is written with a
  // backslash before it.
  EXPECT_EQ(log.eventsOf("sound"), (std::vector<std::string>{"sound Test/Button\\ Click", "sound Test/Button\\ Click"}));
}

TEST_F(AudioTest, NonLoopingClipStopsAfterItsLengthOverPitchAndLoopGoesOn) {
  AudioSource& once = source("Once");
  AudioSource& looped = source("Loop");
  AudioSource& fast = source("Fast");
  auto clip = clipOf(world_.resources(), "Test/tenth", 0.1);  // 6 frames of 1/60 s
  for (AudioSource* s : {&once, &looped, &fast}) s->clip = clip;
  looped.loop = true;
  fast.pitch = 2;  // 0.05 s: 3 frames
  // All three start before the first frame of the loop, so after frame f each has had f frames of
  // playing time.
  for (AudioSource* s : {&once, &looped, &fast}) s->play();
  std::vector<int> onceFrames, fastFrames;
  for (int f = 1; f <= 20; ++f) {
    world_.runFrame(test::kFrame);
    // Playing is asked after the frame has run. The clip fills 6 frames, so it has ended when
    // frame 6 is over and 5 is the last one listed; at double pitch it ends with frame 3.
    if (once.isPlaying()) onceFrames.push_back(f);
    if (fast.isPlaying()) fastFrames.push_back(f);
    ASSERT_TRUE(looped.isPlaying()) << "frame " << f;
  }
  EXPECT_EQ(onceFrames, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(fastFrames, (std::vector<int>{1, 2}));
  // After 20 frames 0.3333 s have passed, which is three full rounds of 0.1 s and 0.0333 s into
  // the fourth.
  EXPECT_NEAR(looped.time(), std::fmod(20 / 60.0, 0.1), 1e-6);
  looped.stop();
  EXPECT_FALSE(looped.isPlaying());
  // Stopping also rewinds the source to its beginning.
  EXPECT_EQ(looped.time(), 0);
}

TEST_F(AudioTest, SoundsPlayOnWhileTimeStandsStill) {
  AudioSource& s = source();
  s.clip = clipOf(world_.resources(), "Test/tenth", 0.1);
  world_.time().setTimeScale(0);
  s.play();
  // Six frames are 0.1 s of real time, the whole clip. On the scaled clock the source would still
  // stand at 0 and be playing.
  test::runFrames(world_, 6);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndOutliveStopButNotDeactivation) {
  AudioSource& s = source();
  auto clip = clipOf(world_.resources(), "Test/half", 0.5);
  s.playOneShot(clip);
  s.playOneShot(clip);
  EXPECT_FALSE(s.isPlaying());  // one-shots are not the main clip
  EXPECT_TRUE(s.isPlayingAnything());
  // The same clip played twice gives two voices; the second does not cut off the first.
  EXPECT_EQ(Audio::of(world_).voices().size(), 2u);
  s.stop();
  EXPECT_TRUE(s.isPlayingAnything());
  s.gameObject().setActive(false);
  EXPECT_FALSE(s.isPlayingAnything());

  Log::Capture log;
  Log::setQuiet(true);
  s.playOneShot(clip);  // an inactive source plays nothing, and says so
  Log::setQuiet(false);
  EXPECT_FALSE(s.isPlayingAnything());
  // The refused play is not recorded, so the count stays at the two from the start of the test.
  EXPECT_EQ(Audio::of(world_).plays().size(), 2u);
  EXPECT_TRUE(log.hasMessage("not playing \"Test/half\""));
}

TEST_F(AudioTest, MissingClipPathLogsItsNameAndPlayDoesNothing) {
  AudioSource& s = source();
  Log::Capture log;
  Log::setQuiet(true);
  s.clip = clipOf(world_.resources(), "Sounds/nothing", 1);
  Log::setQuiet(false);
  EXPECT_EQ(s.clip, nullptr);
  EXPECT_TRUE(log.hasMessage("Sounds/nothing"));
  // Neither call has a clip to play; both must return without a voice, a record or an event.
  s.play();
  s.playOneShot(nullptr);
  EXPECT_FALSE(s.isPlayingAnything());
  EXPECT_TRUE(log.eventsOf("sound").empty());
  auto a = clipOf(world_.resources(), "Test/a", 1);
  EXPECT_EQ(world_.resources().load<AudioClip>("Test/a"), a);  // same path, same clip
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenTheSourceGoesLive) {
  GameObject& o = world_.createObject("Crane");
  // The object is inactive while the source is added and set up, so the source cannot go live
  // before it has its clip.
  o.setActive(false);
  AudioSource& s = o.addComponent<AudioSource>();
  s.clip = clipOf(world_.resources(), "Test/loop", 1);
  s.loop = true;
  EXPECT_FALSE(s.isPlaying());
  o.setActive(true);
  // Nothing here calls play or sets a flag: a new source starts by itself once its object becomes
  // active.
  EXPECT_TRUE(s.isPlaying());
  s.setEnabled(false);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, GainFollowsMasterVolumeAndRolloffFromTheListener) {
  AudioSource& s = source("Engine");
  s.clip = clipOf(world_.resources(), "Test/hum", 1);
  s.volume = 0.5f;
  s.minDistance = 2;
  s.maxDistance = 12;
  s.play();
  Audio& audio = Audio::of(world_);
  // The voice is held by reference through the whole test while the source changes; gainOf works
  // from the current settings at each call. No other voice is started while v is in use.
  const Voice& v = audio.voices().at(0);
  EXPECT_FLOAT_EQ(audio.gainOf(v), 0.5f);  // no listener: flat
  audio.setMasterVolume(2);                // clamped
  EXPECT_FLOAT_EQ(audio.masterVolume(), 1);
  audio.setMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(audio.gainOf(v), 0.25f);
  audio.setMasterVolume(1);

  // The source was never moved, so this listener is 7 m away from it.
  world_.createObject("Ears").addComponent<AudioListener>().transform().setPosition({7, 0, 0});
  EXPECT_FLOAT_EQ(audio.gainOf(v), 0.5f);  // spatial blend 0: distance does not matter
  s.spatialBlend = 1;
  s.rolloffMode = Rolloff::Linear;
  // Linear rolloff gives 1 - (7 - 2) / (12 - 2) = 0.5, and the source volume of 0.5 halves that to
  // 0.25.
  EXPECT_FLOAT_EQ(audio.gainOf(v), 0.25f);  // 7 m is half way from 2 to 12
  struct Case {
    Rolloff mode;
    float distance, gain;
  };
  // Both modes give full gain inside minDistance. Linear falls to 0 at maxDistance and stays
  // there. Logarithmic is minDistance / distance, so 2 / 4 at 4 m, and holds its value from
  // maxDistance on: at 100 m it is still 2 / 12, not silence.
  for (Case c :
       {Case{Rolloff::Linear, 1, 1}, Case{Rolloff::Linear, 12, 0}, Case{Rolloff::Linear, 30, 0}, Case{Rolloff::Logarithmic, 1, 1},
        Case{Rolloff::Logarithmic, 4, 0.5f}, Case{Rolloff::Logarithmic, 100, 2 / 12.0f}}) {
    s.rolloffMode = c.mode;
    // rolloffGain covers distance alone, so the source volume of 0.5 is not part of these numbers.
    EXPECT_FLOAT_EQ(s.rolloffGain(c.distance), c.gain) << static_cast<int>(c.mode) << " at " << c.distance;
  }
  s.mute = true;
  EXPECT_EQ(audio.gainOf(v), 0);
}

}  // namespace
}  // namespace farm
