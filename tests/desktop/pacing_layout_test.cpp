// The parts of the desktop backend that need no GL: frame pacing, the pause rule, key
// names, UI image fills and text wrapping as the renderer lays them out.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gl/gl_collect.h"
#include "engine/gl/gl_text.h"
#include "engine/platform/frame_pacing.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "support/fixtures.h"

namespace farm::test {
namespace {

using desktop::FrameClock;
using desktop::FrameLimiter;
using desktop::PauseRule;

// The slots lie on a fixed grid instead of being timed from each frame's end: after the call at
// 0.0 they fall at 0.1, 0.2 and 0.3, so 0.13 waits 0.07 and 0.25 waits 0.05, and small errors do
// not add up.
TEST(FramePacing, LimiterSpacesFramesAndDoesNotBurstAfterAStall) {
  FrameLimiter l(0.1);
  EXPECT_DOUBLE_EQ(l.waitAfterFrame(0.0), 0.1);
  EXPECT_NEAR(l.waitAfterFrame(0.13), 0.07, 1e-9) << "a short frame waits for the rest of its slot";
  EXPECT_NEAR(l.waitAfterFrame(0.25), 0.05, 1e-9);
  // A frame that overran by two slots starts a fresh schedule: no run of zero waits follows.
  EXPECT_DOUBLE_EQ(l.waitAfterFrame(0.9), 0.0);
  // The late frame at 0.9 became the new origin, so the next slot is 1.0 and 0.05 remains.
  EXPECT_NEAR(l.waitAfterFrame(0.95), 0.05, 1e-9);
}

TEST(FramePacing, ClockIsFixedOrCappedAndForgetsPauses) {
  FrameClock fixed(true);
  EXPECT_DOUBLE_EQ(fixed.nextDt(0), 1.0 / 60);
  // A fixed clock ignores the time it is given; five seconds later the step is the same.
  EXPECT_DOUBLE_EQ(fixed.nextDt(5), 1.0 / 60);
  FrameClock phone(true, 1.0 / 30);  // the novice's rate
  EXPECT_DOUBLE_EQ(phone.nextDt(0), 1.0 / 30);

  FrameClock real(false);
  // The first reading only sets the reference for the next difference, so its result is not
  // checked.
  real.nextDt(10.0);
  EXPECT_NEAR(real.nextDt(10.02), 0.02, 1e-9);
  EXPECT_DOUBLE_EQ(real.nextDt(12.0), FrameClock::kMaxStep) << "a stall does not throw the game forward";
  real.restart();  // back from a pause
  // Without the restart the difference would be 100 - 12 = 88 s and come out as kMaxStep; after it
  // the clock has no earlier reading and returns one nominal frame.
  EXPECT_DOUBLE_EQ(real.nextDt(100.0), 1.0 / 60);
}

TEST(FramePacing, PausedWhileMinimisedOrAfterFocusLoss) {
  PauseRule p;
  EXPECT_FALSE(p.paused()) << "a window that never had focus runs";
  p.focusGained();
  EXPECT_FALSE(p.paused());
  p.focusLost();
  EXPECT_TRUE(p.paused());
  p.focusGained();
  // Minimising pauses by itself, with the focus still held, and restoring alone lifts it; no
  // second focus event is needed.
  p.minimised();
  EXPECT_TRUE(p.paused());
  p.restored();
  EXPECT_FALSE(p.paused());
}

// Area of a layer's triangles, in square pixels.
double area(const gl::Layer2D& layer) {
  double a = 0;
  for (const auto& b : layer.batches())
    for (size_t i = 0; i + 2 < b.vertices.size(); i += 3) {
      const Vec2 p = b.vertices[i].position, q = b.vertices[i + 1].position, r = b.vertices[i + 2].position;
      // Half the cross product of two edges. The absolute value makes the winding irrelevant, but
      // overlapping triangles would count twice, so a match with the expected area also rules out
      // overlap.
      a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5;
    }
  return a;
}

// The image belongs to the world and the pointer only borrows it; each test gets a fresh world, so
// changes to the image do not leak into the next one.
class CanvasLayout : public testing::Test {
 protected:
  void SetUp() override {
    registerAllTypes();
    world.screen() = {1280, 720};
    ui::installUi(world);
    GameObject& c = world.createObject("Canvas");
    c.addComponent<ui::Canvas>();
    c.addComponent<ui::RectTransform>();
    GameObject& o = world.createObject("Gauge", &c.transform());
    auto& rt = o.addComponent<ui::RectTransform>();
    // Anchors and pivot all at the corner put the rect at x 0 to 150 and, measured from the top, y
    // 570 to 720.
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.sizeDelta = {100, 100};  // canvas units: 150 x 150 pixels at 720 high
    image = &o.addComponent<ui::Image>();
  }
  gl::Layer2D collect() {
    // A new layer for each call, so areas from earlier cases do not add up.
    gl::Layer2D layer;
    gl::collectCanvases(world, layer, nullptr);
    return layer;
  }
  World world;
  ui::Image* image = nullptr;
};

TEST_F(CanvasLayout, FilledImagesCoverTheirShareOfTheRect) {
  // Radial fills cover by angle; on a square, at eighths of a turn, that is also by area.
  const double full = 150.0 * 150.0;
  struct Case {
    ui::Image::FillMethod method;
    int origin;
    bool clockwise;
    float fill;
  };
  // The full rect is 22500 square pixels. A radial fill of 0.125 is one triangle with two 75 pixel
  // legs, 75 * 75 / 2 = 2812.5, which is exactly an eighth; a fill between the eighths would not
  // match its share of the area.
  const Case cases[] = {
      {ui::Image::FillMethod::Horizontal, 0, true, 0.25f}, {ui::Image::FillMethod::Horizontal, 1, true, 0.6f},
      {ui::Image::FillMethod::Vertical, 0, true, 0.5f},    {ui::Image::FillMethod::Vertical, 1, true, 0.1f},
      {ui::Image::FillMethod::Radial360, 0, true, 0.125f}, {ui::Image::FillMethod::Radial360, 2, false, 0.375f},
      {ui::Image::FillMethod::Radial360, 3, true, 0.75f},  {ui::Image::FillMethod::Radial360, 1, true, 1.0f},
  };
  image->type = ui::Image::Type::Filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin << " fill " << c.fill);
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->setFillAmount(c.fill);
    const gl::Layer2D layer = collect();
    // The tolerance is 45 square pixels, well under the smallest case's 2250.
    EXPECT_NEAR(area(layer), full * c.fill, full * 0.002);
  }
  image->setFillAmount(0);
  EXPECT_TRUE(collect().empty()) << "an empty fill draws nothing";
}

TEST_F(CanvasLayout, HorizontalFillFromTheRightKeepsTheRightEdge) {
  image->type = ui::Image::Type::Filled;
  image->fillMethod = ui::Image::FillMethod::Horizontal;
  image->fillOrigin = 1;
  image->setFillAmount(0.5f);
  const gl::Layer2D layer = collect();
  ASSERT_EQ(layer.batches().size(), 1u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f;
  for (const auto& v : layer.batches()[0].vertices) {
    minX = std::min(minX, v.position.x);
    maxX = std::max(maxX, v.position.x);
    minY = std::min(minY, v.position.y);
  }
  EXPECT_FLOAT_EQ(maxX, 150);
  // Half of 150 pixels filled from the right leaves x 75 to 150; a fill from the left would give 0
  // to 75.
  EXPECT_FLOAT_EQ(minX, 75);
  EXPECT_FLOAT_EQ(minY, 720 - 150) << "bottom-left anchored: GUI y is measured from the top";
}

TEST_F(CanvasLayout, HiddenAndDisabledImagesDrawNothingAndButtonsTint) {
  ui::Button& b = image->gameObject().addComponent<ui::Button>();
  b.interactable = false;
  // No frame runs between the change and the collection, so the tint has to be worked out while
  // collecting.
  gl::Layer2D layer = collect();
  ASSERT_EQ(layer.batches().size(), 1u);
  EXPECT_EQ(layer.batches()[0].vertices[0].color, b.disabledColor) << "a disabled button shows its disabled look";
  image->setEnabled(false);
  EXPECT_TRUE(collect().empty());
  // Enabled again first, so that the second empty result comes from the inactive object alone.
  image->setEnabled(true);
  image->gameObject().setActive(false);
  EXPECT_TRUE(collect().empty());
}

TEST(TextLayout, WrapsAtWordsAndKeepsNewlines) {
  gl::TextBaker text;
  ASSERT_TRUE(text.loaded()) << "DejaVu Sans is installed by the setup script";
  const float w = text.measure("Hello", 20);
  EXPECT_GT(w, 30);
  EXPECT_LT(w, 80);
  // Widths add up exactly, with no kerning between the two words.
  EXPECT_FLOAT_EQ(text.measure("HelloHello", 20), 2 * w);
  // 2.2 widths hold two words and the space between them but not a third word, so the first line
  // breaks there and the newline forces the other break.
  const auto lines = text.wrap("Hello Hello Hello\nHi", 20, w * 2.2f);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Hello Hello");
  EXPECT_EQ(lines[1].text, "Hello");
  EXPECT_EQ(lines[2].text, "Hi");
  EXPECT_EQ(text.wrap("Unbreakable", 20, 5).size(), 1u) << "a word wider than the rect stays whole";
  EXPECT_GT(text.measure("caf\xc3\xa9", 20), text.measure("caf", 20)) << "Latin-1 letters from UTF-8";
}

}  // namespace
}  // namespace farm::test
