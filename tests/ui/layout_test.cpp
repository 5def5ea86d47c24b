/*
 * Builds small canvases in a UiWorld and compares the rectangles the layout computes with figures
 * worked out by hand, in screen pixels with y growing upwards. The layout tests start from a fresh
 * world for each screen size, so no element carries over from one size to the next. The remaining
 * tests cover what scenes depend on: resource paths that resolve to sized, shared objects, a
 * bounded image fill, and a registry that knows the class and field names scenes spell out.
 */
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

using test::UiWorld;

// The tolerance of a thousandth of a pixel absorbs float rounding from scales such as 1.5 while
// still catching a wrong anchor or pivot.
void expectRect(const Rect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 1e-3) << what;
  EXPECT_NEAR(r.y, y, 1e-3) << what;
  EXPECT_NEAR(r.width, w, 1e-3) << what;
  EXPECT_NEAR(r.height, h, 1e-3) << what;
}

// Elements at the reference size of 800 x 480, on screens scaled by height: corners stay in
// their corners at the reference size times the scale, the centre stays centred, and a
// stretched element spans the width it is given.
TEST(UiLayout, AnchorsHoldAcrossScreenSizes) {
  struct Screen {
    int w, h;
  };
  for (Screen s : {Screen{800, 480}, Screen{1280, 720}, Screen{2560, 1440}}) {
    UiWorld u(s.w, s.h);
    GameObject& canvas = u.canvas();
    // Only the height sets the scale: 720 / 480 gives 1.5 and 1440 / 480 gives 3, so the wider
    // shape of those screens adds canvas width and does not enlarge elements.
    const float k = s.h / 480.0f;
    const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
    EXPECT_FLOAT_EQ(canvas.getComponent<ui::Canvas>()->scale(), k) << at;

    auto rect = [&](GameObject& o) { return o.getComponent<ui::RectTransform>()->screenRect(); };
    // The builder puts the pivot on the anchor, so the offset runs from the element's own corner.
    // Its right edge is 10 units in and its left edge 10 + 60 = 70 units in; at 1280 x 720 that
    // puts x at 1280 - 105 = 1175.
    GameObject& topRight = u.element(canvas, "Pause", {1, 1}, {-10, -10}, {60, 40});
    expectRect(rect(topRight), s.w - 70 * k, s.h - 50 * k, 60 * k, 40 * k, "top right " + at);
    GameObject& bottomLeft = u.element(canvas, "Race", {0, 0}, {20, 30}, {100, 80});
    expectRect(rect(bottomLeft), 20 * k, 30 * k, 100 * k, 80 * k, "bottom left " + at);
    GameObject& centre = u.element(canvas, "Dialog", {0.5f, 0.5f}, {0, 0}, {300, 200});
    EXPECT_NEAR(rect(centre).center().x, s.w / 2.0f, 1e-3) << at;
    EXPECT_NEAR(rect(centre).center().y, s.h / 2.0f, 1e-3) << at;
    EXPECT_NEAR(rect(centre).width, 300 * k, 1e-3) << at;

    // Stretched along the top edge, 10 units in from each side, 50 high.
    GameObject& bar = u.element(canvas, "Bar", {0, 1}, {0, 0}, {-20, 50});
    // With the anchors apart, sizeDelta is added to the parent's width: -20 leaves 10 units free
    // on each side once the pivot is centred. The pivot's y of 1 hangs the bar down from the top
    // edge.
    auto& rt = *bar.getComponent<ui::RectTransform>();
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    expectRect(rect(bar), 10 * k, s.h - 50 * k, s.w - 20 * k, 50 * k, "top bar " + at);

    // A child of the corner element lays out inside it.
    GameObject& icon = u.element(topRight, "Icon", {0, 0}, {5, 5}, {10, 10});
    expectRect(rect(icon), s.w - 65 * k, s.h - 45 * k, 10 * k, 10 * k, "child " + at);
  }
}

TEST(UiLayout, LocalPositionIsRelativeToTheParentPivot) {
  UiWorld u(1280, 720);
  GameObject& canvas = u.canvas();
  GameObject& panel = u.element(canvas, "Levels", {0, 0}, {100, 50}, {400, 300});
  auto& rt = *panel.getComponent<ui::RectTransform>();
  // The canvas is 1280 / 1.5, about 853.3 units wide, so its centre is near 426.7 and the panel's
  // pivot at 100 has a local x of about -326.7.
  const Vec2 canvasCentre = canvas.getComponent<ui::Canvas>()->canvasRect().center();
  EXPECT_NEAR(rt.localPosition().x, 100 - canvasCentre.x, 1e-3);
  rt.setLocalPosition({-644, 43.5f});
  EXPECT_NEAR(rt.localPosition().x, -644, 1e-3);
  EXPECT_NEAR(rt.localPosition().y, 43.5f, 1e-3);
  // The panel's pivot is its lower left corner, so the rectangle's x is the pivot's x, with no
  // half width to subtract.
  EXPECT_NEAR(rt.canvasRect().x, canvasCentre.x - 644, 1e-3);
}

TEST(UiResources, PlaceholdersHaveSizesAndOneObjectPerPath) {
  UiWorld u;
  auto steering = u.world.resources().load<ui::Texture>("steering");
  ASSERT_TRUE(steering);
  EXPECT_EQ(steering->width, 168);
  EXPECT_EQ(steering->height, 168);
  auto star = u.world.resources().load<ui::Sprite>("Help/Red");
  ASSERT_TRUE(star);
  EXPECT_EQ(star->size(), Vec2(64, 64));
  // Loading a path again must give the same object, because identity is what is compared here.
  EXPECT_EQ(star, u.world.resources().load<ui::Sprite>("Help/Red"));
}

TEST(UiImage, FillAmountStaysWithinZeroAndOne) {
  UiWorld u;
  GameObject& c = u.canvas();
  auto& img = *u.element(c, "Timer", {0, 0}, {0, 0}, {10, 10}).getComponent<ui::Image>();
  // NaN fails ordinary range comparisons and would pass through a plain clamp, so it has its own
  // case and must come out as 0.
  for (auto [in, out] : {std::pair{0.25f, 0.25f}, {-1.0f, 0.0f}, {7.0f, 1.0f}, {NAN, 0.0f}}) {
    img.setFillAmount(in);
    EXPECT_EQ(img.fillAmount(), out) << in;
  }
}

}  // namespace
}  // namespace farm

namespace farm {
namespace {

// Scenes name these classes, fields and enum values; the loader reads them from the table.
TEST(UiRegistry, EveryElementClassIsCreatableWithItsSceneFields) {
  test::registerAllTypes();
  const Registry& r = Registry::instance();
  const std::pair<const char*, std::vector<const char*>> expected[] = {
      {"Canvas", {"sortingOrder"}},
      {"RectTransform", {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"}},
      {"Image", {"sprite", "color", "raycastTarget", "type", "fillMethod", "fillAmount"}},
      {"Text", {"text", "fontSize", "alignment", "color", "outline"}},
      {"Button", {"interactable", "normalColor", "pressedColor", "disabledColor", "onClick"}},
      {"Scrollbar", {"interactable", "direction", "value", "size", "handleRect"}},
      {"EventTrigger", {"triggers"}},
  };
  for (const auto& [name, fields] : expected) {
    const ClassInfo* c = r.find(name);
    ASSERT_TRUE(c) << name;
    EXPECT_TRUE(c->create) << name;
    for (const char* f : fields) EXPECT_TRUE(c->field(f)) << name << "." << f;
  }
  const FieldInfo* triggers = r.find("EventTrigger")->field("triggers");
  ASSERT_EQ(triggers->type, FieldType::Array);
  // Each trigger entry is a record of a kind and an array of callbacks, and a callback's first
  // field is the object to call.
  const auto& entry = triggers->element->recordFields;
  ASSERT_EQ(entry.size(), 2u);
  EXPECT_EQ(entry[0].name, "kind");
  EXPECT_EQ(entry[0].enumValues.size(), 6u);
  EXPECT_EQ(entry[1].element->recordFields[0].type, FieldType::ObjectRef);
  EXPECT_EQ(r.find("Image")->field("sprite")->assetKind, "sprite");
}

}  // namespace
}  // namespace farm
