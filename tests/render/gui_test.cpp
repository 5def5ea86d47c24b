// The immediate-mode GUI pass: state, the rotation about a pivot, and the draw list.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "engine/render/gui.h"
#include "support/fixtures.h"

#include "engine/ui/texture.h"

namespace farm {
namespace {

// Draws like the steering wheel: white, depth 2, turned about the rect's centre.
class Wheel : public Behaviour {
 public:
  std::shared_ptr<const ui::Texture> texture;
  float total = 0;
  Rect rect{52, 300, 57, 57};
  int depth = 2;
  void gui() override {
    Gui& g = Gui::of(world());
    g.color = Color{1, 1, 1, 1};
    g.depth = depth;
    g.rotateAroundPivot(total, rect.center());
    g.drawTexture(rect, texture);
  }
};

class GuiTest : public testing::Test {
 protected:
  void SetUp() override { test::registerAllTypes(); }
  World world_;
  std::shared_ptr<ui::Texture> tex_ = std::make_shared<ui::Texture>(8, 8);
};

void expectNear(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3);
  EXPECT_NEAR(got.y, want.y, 1e-3);
}

TEST_F(GuiTest, PositiveRotationTurnsClockwiseOnScreenAboutThePivot) {
  Gui& g = Gui::of(world_);
  g.rotateAroundPivot(90, {100, 100});
  g.drawTexture({100, 50, 20, 10}, tex_);
  ASSERT_EQ(g.calls().size(), 1u);
  const GuiDraw& d = g.calls()[0];
  EXPECT_EQ(d.rect, (Rect{100, 50, 20, 10}));  // the rect is kept; the matrix turns it
  // (100, 50) is straight above the pivot (y down); a clockwise quarter turn puts it to the right.
  const auto c = d.corners();
  expectNear(c[0], {150, 100});
  expectNear(c[1], {150, 120});  // top right (120, 50) -> below the right point
  const Vec4 pivot = d.matrix * Vec4(100, 100, 0, 1);
  expectNear({pivot.x, pivot.y}, {100, 100});

  g.rotateAroundPivot(-90, {100, 100});  // composes: back to identity
  g.drawTexture({0, 0, 1, 1}, tex_);
  expectNear(g.calls()[1].corners()[2], {1, 1});
}

TEST_F(GuiTest, DrawListOrdersHighDepthFirstAndKeepsColour) {
  Gui& g = Gui::of(world_);
  auto other = std::make_shared<ui::Texture>(8, 8);
  g.depth = 1;
  g.color = Color{1, 0, 0, 0.5f};
  g.drawTexture({0, 0, 10, 10}, tex_);
  g.depth = 5;
  g.color = Color{0, 1, 0, 1};
  g.drawTexture({1, 1, 10, 10}, other);
  g.depth = 1;
  g.drawTexture({2, 2, 10, 10}, other);
  g.drawTexture({3, 3, 10, 10}, nullptr);  // nothing to draw

  const auto list = g.drawList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].depth, 5);  // farthest back first
  EXPECT_EQ(list[0].texture, other);
  EXPECT_EQ(list[1].rect.x, 0);  // equal depths keep call order
  EXPECT_EQ(list[1].color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(list[2].rect.x, 2);
  EXPECT_EQ(list[2].color, (Color{0, 1, 0, 1}));
}

TEST_F(GuiTest, EachFrameStartsFromResetStateWithOnlyItsOwnDraws) {
  GameObject& o = world_.createObject("Car");
  Wheel& w = o.addComponent<Wheel>();
  w.texture = tex_;
  w.total = 30;
  test::runFrames(world_, 3);  // the matrix must not pile up 30 degrees per frame
  Gui& g = Gui::of(world_);
  ASSERT_EQ(g.calls().size(), 1u);
  const auto& d = g.calls()[0];
  const Vec2 pivot = w.rect.center();
  const Vec4 top = d.matrix * Vec4(pivot.x, pivot.y - 10, 0, 1);
  EXPECT_NEAR(top.x, pivot.x + 10 * std::sin(glm::radians(30.0f)), 1e-3);
  EXPECT_NEAR(top.y, pivot.y - 10 * std::cos(glm::radians(30.0f)), 1e-3);

  g.depth = 9;
  g.color = Color{0, 0, 0, 0};
  o.setActive(false);
  world_.runFrame(test::kFrame);
  EXPECT_TRUE(g.calls().empty());
  EXPECT_EQ(g.depth, 0);
  EXPECT_EQ(g.color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(g.matrix, Mat4(1.0f));
}

TEST_F(GuiTest, ScreenAndGuiPointsMirrorVertically) {
  Screen s{800, 480};
  expectNear(Gui::screenToGui({10, 0}, s), {10, 480});
  expectNear(Gui::guiToScreen(Gui::screenToGui({123, 45}, s), s), {123, 45});
}

}  // namespace
}  // namespace farm
