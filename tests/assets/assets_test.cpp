// Made sounds and pictures: every documented path loads, at its documented size, and
// is not blank.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// A world whose resources hold the made sounds and pictures. Kinds registered later take the place
// of earlier ones, so the order of calls in SetUp matters.
class AssetsTest : public testing::Test {
 protected:
  void SetUp() override {
    test::registerAllTypes();
    ui::registerUiResources(world_.resources());  // ours must replace these
    registerAssetResources(world_.resources());
  }
  World world_;
};

TEST_F(AssetsTest, EverySoundIsAudibleOfItsLengthAndLoopsJoinSmoothly) {
  // Guards the loop below, which would pass without a single check if the table were empty.
  ASSERT_GE(madeSounds().size(), 9u);
  for (const SoundInfo& info : madeSounds()) {
    SCOPED_TRACE(info.path);
    auto clip = world_.resources().load<AudioClip>(info.path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->path(), info.path);
    // The length may be off by one sample, because a clip holds a whole number of them.
    EXPECT_NEAR(clip->length(), info.seconds, 1.0 / clip->sampleRate());
    // One pass gathers the energy, the peak and the largest step between neighbours. The step
    // needs a sample before it, so it starts at the second one.
    double sumSq = 0, peak = 0, maxStep = 0;
    const auto& s = clip->samples();
    for (size_t i = 0; i < s.size(); ++i) {
      // This has to be checked for every sample: std::max(peak, NaN) keeps the old peak, so a NaN
      // would slip past the peak test.
      ASSERT_TRUE(std::isfinite(s[i]));
      sumSq += double(s[i]) * s[i];
      peak = std::max(peak, double(std::abs(s[i])));
      if (i) maxStep = std::max(maxStep, double(std::abs(s[i] - s[i - 1])));
    }
    EXPECT_LE(peak, 1.0);
    // The root of the mean square measures loudness over the whole clip, so one loud click in a
    // silent clip is not enough. A steady sine of height 0.1 gives about 0.07 and passes.
    EXPECT_GT(std::sqrt(sumSq / s.size()), 0.02) << "nearly silent";
    if (info.loops)  // the wrap from the last sample to the first is no bigger a step than any other
      EXPECT_LE(std::abs(s.back() - s.front()), maxStep * 1.01);
    else  // one-shots fade out: no click at the end
      EXPECT_LT(std::abs(s.back()), 0.01);
  }
  // Pointers are compared: loading a path twice must give the same clip, not an equal copy.
  EXPECT_EQ(world_.resources().load<AudioClip>("Sounds/win"), world_.resources().load<AudioClip>("Sounds/win"));
}

TEST_F(AssetsTest, UnknownSoundIsAnErrorNamingItAndTheSourceCarriesOn) {
  AudioSource& s = world_.createObject("Main Camera").addComponent<AudioSource>();
  Log::Capture log;
  Log::setQuiet(true);
  // An unknown sound loads as no clip, and the source must take that without recording a play.
  s.playOneShot(world_.resources().load<AudioClip>("Sounds/Moo"));
  Log::setQuiet(false);
  EXPECT_TRUE(log.hasMessage("Sounds/Moo"));
  EXPECT_TRUE(Audio::of(world_).plays().empty());
  s.playOneShot(world_.resources().load<AudioClip>("Sounds/ButtonClick"));
  // There is one event only, so the failed attempt above left none, and the source still works
  // after it.
  EXPECT_EQ(log.eventsOf("sound"), (std::vector<std::string>{"sound Sounds/ButtonClick"}));
}

TEST_F(AssetsTest, EveryPictureHasItsSizeAndSomethingDrawn) {
  for (const PictureInfo& info : madePictures()) {
    SCOPED_TRACE(info.path);
    auto tex = world_.resources().load<ui::Texture>(info.path);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width, info.width);
    EXPECT_EQ(tex->height, info.height);
    // Four bytes per pixel, row after row without padding; the alpha is the last of the four.
    ASSERT_EQ(tex->pixels.size(), size_t(info.width * info.height * 4));
    size_t opaque = 0;
    // Starting at 3 and stepping by 4 visits the alpha bytes alone.
    for (size_t i = 3; i < tex->pixels.size(); i += 4) opaque += tex->pixels[i] > 128;
    // size / 4 is the number of pixels, and a tenth of them must be more than half opaque. For 64
    // by 64 that is 16384 bytes, 4096 pixels, so more than 409.
    EXPECT_GT(opaque, tex->pixels.size() / 4 / 10) << "mostly empty";
    auto sprite = world_.resources().load<ui::Sprite>(info.path);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture, tex);  // one picture, whichever kind asks
    EXPECT_EQ(sprite->size(), Vec2(info.width, info.height));
  }
}

// Gold is the highlight's alone: an open level's tile that carried it read as already
// chosen, and Play then did nothing.
TEST_F(AssetsTest, OnlyTheLevelHighlightIsGoldNotTheTile) {
  auto gold = [&](const char* path) {
    const auto tex = world_.resources().load<ui::Texture>(path);
    size_t n = 0;
    for (size_t i = 0; i + 3 < tex->pixels.size(); i += 4) {
      const int r = tex->pixels[i], g = tex->pixels[i + 1], b = tex->pixels[i + 2], a = tex->pixels[i + 3];
      // Gold is opaque, high in red and green and clearly lower in blue. (230, 180, 40) counts;
      // white fails on its blue, and (200, 150, 120) fails because red leads blue by only 80.
      n += a > 128 && r > 180 && g > 140 && b < 140 && r - b > 90;
    }
    return n;
  };
  EXPECT_EQ(gold("Menu/Tile"), 0u);
  EXPECT_GT(gold("Menu/Highlight"), 2000u);
}

TEST_F(AssetsTest, SteeringWheelIs168Square) {
  auto wheel = world_.resources().load<ui::Sprite>("steering");
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->width, 168);
  EXPECT_EQ(wheel->height, 168);
  EXPECT_EQ(world_.resources().load<ui::Sprite>("steering"), wheel);
  EXPECT_EQ(world_.resources().load<ui::Texture>("steering")->width, 168);
}

// Row (from the top) of the brightest pixel's centre of mass.
float litRow(const ui::Texture& t) {
  // The mean of the rows of all bright pixels, each weighted by its brightness, so a dim lamp body
  // does not pull the result towards itself.
  double sum = 0, weight = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      // Pixels are stored with the bottom row first. For a height of 10, y = 0 at the top reads
      // stored row 9.
      const uint8_t* p = &t.pixels[size_t(((t.height - 1 - y) * t.width + x) * 4)];
      // The strongest channel is taken, not the average, so a pure red lamp counts as just as
      // bright as a yellow one.
      const double bright = std::max({p[0], p[1], p[2]}) / 255.0;
      if (bright > 0.9) sum += y * bright, weight += bright;
    }
  // -1 marks a picture with nothing bright in it. In the test below such a picture fails the first
  // check or breaks the order from red down to green.
  return weight > 0 ? float(sum / weight) : -1;
}

TEST_F(AssetsTest, SignalLampsDifferByPlaceAsWellAsColour) {
  const float red = litRow(*world_.resources().load<ui::Texture>("Help/Red"));
  const float yellow = litRow(*world_.resources().load<ui::Texture>("Help/Yellow"));
  const float green = litRow(*world_.resources().load<ui::Texture>("Help/Green"));
  EXPECT_GT(red, 0);
  EXPECT_LT(red, yellow);
  EXPECT_LT(yellow, green);
  EXPECT_NE(world_.resources().load<ui::Sprite>("Help/Red"), world_.resources().load<ui::Sprite>("Help/Green"));
}

TEST_F(AssetsTest, UnknownPictureIsAPlaceholderWithAWarningNamingIt) {
  Log::Capture log;
  Log::setQuiet(true);
  // Unlike a missing sound, a missing picture still gives a sprite, 64 wide, so whatever shows it
  // has something to draw.
  auto s = world_.resources().load<ui::Sprite>("Icons/Tractor");
  Log::setQuiet(false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 64);
  EXPECT_TRUE(log.hasMessage("Icons/Tractor"));
}

TEST_F(AssetsTest, MeshesAndTexturedMaterialsLoadThroughTheSameResources) {
  EXPECT_TRUE(world_.resources().load<Mesh>("Primitives/Box"));
  auto grass = world_.resources().load<Material>("Materials/Grass");
  ASSERT_TRUE(grass);
  // The material must hold the very texture the resources hand out for that path, not a second
  // copy of it.
  EXPECT_EQ(grass->texture, world_.resources().load<ui::Texture>("Textures/Grass"));
}

}  // namespace
}  // namespace farm
