/*
 * Makes the UI known to the engine: it names the component classes and their fields for the
 * Registry, supplies loaders that make sprites and textures from a path alone, and puts the UI
 * subsystems on a World. installUi() does the World's part and can be called again, since each
 * step first looks for what is already there. It does not register the component types;
 * registerUiTypes() has to be called for that.
 */
#include "engine/ui/ui.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/notice.h"
#include "engine/ui/sprite.h"
#include "engine/ui/texture.h"

namespace farm::ui {

void Binding::reflect(RecordBuilder<Binding>& r) {
  r.field("target", &Binding::target)
      .field("component", &Binding::component)
      .field("method", &Binding::method)
      .field("hasArgument", &Binding::hasArgument)
      .field("argument", &Binding::argument);
}

void EventTrigger::Entry::reflect(RecordBuilder<Entry>& r) {
  // Each name stands for the number beside it, so "Drag" sets kind to 4; the pairs are written out
  // and do not follow from their order in the list.
  r.enumField("kind", &Entry::kind,
              {{"PointerDown", 0}, {"PointerUp", 1}, {"PointerClick", 2}, {"BeginDrag", 3}, {"Drag", 4}, {"EndDrag", 5}})
      .field("callbacks", &Entry::callbacks);
}

void registerUiTypes(Registry& r) {
  r.add<Canvas>("Canvas").field("sortingOrder", &Canvas::sortingOrder);
  r.add<RectTransform>("RectTransform")
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
  // fillAmount and the scroll bar's value below are bound to the stored members themselves, unlike
  // the plain public fields around them.
  r.add<Image>("Image")
      .field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .field("raycastTarget", &Image::raycastTarget)
      .enumField("type", &Image::type, {{"Simple", 0}, {"Filled", 1}})
      // A scene file's "type" key names the component, so scenes set the kind by this name.
      .enumField("imageType", &Image::type, {{"Simple", 0}, {"Filled", 1}})
      .enumField("fillMethod", &Image::fillMethod, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}})
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise)
      .field("fillAmount", &Image::fillAmount_);
  // The alignment numbers run row by row from the top, three to a row: "MiddleRight" is 5, row 5 /
  // 3 = 1 and column 5 % 3 = 2.
  r.add<Text>("Text")
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .enumField("alignment", &Text::alignment,
                 {{"UpperLeft", 0},
                  {"UpperCenter", 1},
                  {"UpperRight", 2},
                  {"MiddleLeft", 3},
                  {"MiddleCenter", 4},
                  {"MiddleRight", 5},
                  {"LowerLeft", 6},
                  {"LowerCenter", 7},
                  {"LowerRight", 8}})
      .field("color", &Text::color)
      .field("outline", &Text::outline)
      .field("outlineColor", &Text::outlineColor)
      .field("outlineDistance", &Text::outlineDistance)
      .field("raycastTarget", &Text::raycastTarget);
  r.add<Button>("Button")
      .field("interactable", &Button::interactable)
      .field("normalColor", &Button::normalColor)
      .field("pressedColor", &Button::pressedColor)
      .field("disabledColor", &Button::disabledColor)
      .field("targetGraphic", &Button::targetGraphic)
      .field("onClick", &Button::onClick);
  r.add<Scrollbar>("Scrollbar")
      .field("interactable", &Scrollbar::interactable)
      .enumField("direction", &Scrollbar::direction,
                 {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}})
      .field("value", &Scrollbar::value_)
      .field("size", &Scrollbar::size)
      .field("handleRect", &Scrollbar::handleRect);
  r.add<EventTrigger>("EventTrigger").field("triggers", &EventTrigger::triggers);
  // It has no fields: its presence on an object, live, is all the notice line looks for.
  r.add<NoticeClear>("NoticeClear");
}

namespace {

struct KnownSize {
  const char* path;
  int width, height;
};
// Pictures whose size the game's layout depends on.
constexpr KnownSize kKnown[] = {{"steering", 168, 168}};

// Sets both sizes for any path, so callers may pass uninitialised ints. The match is on the exact
// path; an unknown one is no error and keeps the default.
void sizeOf(std::string_view path, int& w, int& h) {
  w = h = 64;
  for (const KnownSize& k : kKnown)
    if (path == k.path) {
      w = k.width;
      h = k.height;
    }
}

}  // namespace

void registerUiResources(Resources& res) {
  res.registerKind(Texture::kAssetKind, [](std::string_view path) -> std::shared_ptr<Asset> {
    int w, h;
    sizeOf(path, w, h);
    return std::make_shared<Texture>(w, h);
  });
  // The loader keeps a reference to the Resources it is registered in and calls back into it, so
  // it must not be run once that object is gone.
  res.registerKind(Sprite::kAssetKind, [&res](std::string_view path) -> std::shared_ptr<Asset> {
    int w, h;
    sizeOf(path, w, h);
    auto s = std::make_shared<Sprite>(w, h);
    // The texture is loaded under the sprite's own path and sized by the same sizeOf(), so the
    // region set next covers exactly the whole picture.
    s->texture = res.load<Texture>(path);
    s->region = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    return s;
  });
}

EventSystem& installUi(World& world) {
  if (!world.get<Input>()) world.add(std::make_unique<Input>());
  // Only the sprite kind is asked for, and it answers for both: registerUiResources() adds the two
  // together. Code that registers its own sprite loader first must therefore supply the texture
  // kind as well.
  if (!world.resources().hasKind(Sprite::kAssetKind)) registerUiResources(world.resources());
  EventSystem* es = world.get<EventSystem>();
  if (!es) es = &world.add(std::make_unique<EventSystem>());
  // Called for its side effect: of() adds the notice line when the World has none.
  Notices::of(world);
  return *es;
}

}  // namespace farm::ui
