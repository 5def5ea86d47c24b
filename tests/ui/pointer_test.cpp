/*
 * Drives the event system with injected mouse and touch input and checks which element receives
 * each event, and in what order. A test builds elements in a Scene, attaches a Recorder to those
 * of interest, injects input and then steps a frame; what was delivered can be read from the
 * Recorder's log. Hit testing comes first, then press, drag and click, then button bindings and
 * event triggers, and last the scrollbar and two simultaneous touches.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

using test::UiWorld;

// Records what reaches its object, as a game behaviour on a UI element would.
class Recorder final : public Behaviour, public ui::PointerHandler {
 public:
  // Entries stay in order of arrival across frames, so one comparison checks both which events
  // came and their sequence.
  std::vector<std::string> log;
  void onPointerDown(const ui::PointerEventData&) override { log.push_back("down"); }
  void onPointerUp(const ui::PointerEventData&) override { log.push_back("up"); }
  void onPointerClick(const ui::PointerEventData&) override { log.push_back("click"); }
  void onBeginDrag(const ui::PointerEventData&) override { log.push_back("begin"); }
  void onDrag(const ui::PointerEventData&) override { log.push_back("drag"); }
  void onEndDrag(const ui::PointerEventData&) override { log.push_back("end"); }
  // Hit and HitWith are not pointer events. They are reached by name through the registry, which
  // is how a binding calls a behaviour.
  void Hit() { log.push_back("Hit"); }
  void HitWith(int v) { log.push_back("Hit " + std::to_string(v)); }
};

// The registry outlives each test and every Scene calls this, so the flag keeps the class from
// being added a second time.
void registerRecorder() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::instance()
      .add<Recorder, Behaviour>("UiTestRecorder")
      .method("Hit", &Recorder::Hit)
      .method("HitWith", &Recorder::HitWith);
}

// A world of 800 x 480, where the scale is 1 and canvas units equal screen pixels, so positions in
// the tests can be read straight off the element sizes. The member u must stay declared before
// canvas, which is initialised from it.
struct Scene {
  UiWorld u;
  GameObject& canvas = u.canvas();
  explicit Scene(PlatformCode p = PlatformCode::DesktopEditor) : u(800, 480, p) { registerRecorder(); }
  Recorder& recorded(GameObject& o) { return o.addComponent<Recorder>(); }
  void mouseDown(Vec2 p) {
    u.input->injectMousePosition(p);
    u.input->injectMouseButton(0, true);
    u.frame();
  }
  void mouseMove(Vec2 p) {
    u.input->injectMousePosition(p);
    u.frame();
  }
  // Position and release land in the same frame, so a release far from the press also counts as a
  // move: the pressed element gets its drag events before the up.
  void mouseUp(Vec2 p) {
    u.input->injectMousePosition(p);
    u.input->injectMouseButton(0, false);
    u.frame();
  }
};

// A button under an overlay: whatever keeps the overlay from taking pointers lets the
// press through to the button.
TEST(UiHitTest, SkipsElementsThatTakeNoPointer) {
  // One way of altering the overlay, and whether a press at the centre should then fall through to
  // the button below it.
  struct Case {
    const char* what;
    std::function<void(GameObject& overlay)> change;
    bool reachesButton;
  };
  const Case cases[] = {
      {"overlay shown", [](GameObject&) {}, false},
      {"image disabled", [](GameObject& o) { o.getComponent<ui::Image>()->setEnabled(false); }, true},
      {"object inactive", [](GameObject& o) { o.setActive(false); }, true},
      {"raycast target off", [](GameObject& o) { o.getComponent<ui::Image>()->raycastTarget = false; }, true},
      {"button not interactable", [](GameObject& o) { o.addComponent<ui::Button>().interactable = false; }, true},
      {"parent not interactable",
       [](GameObject& o) {
         // With the overlay's own image out of the hit test, the stretched text child is what
         // covers the button. The child has no button of its own, so the press falls through only
         // if the disabled button on its parent is taken into account.
         o.getComponent<ui::Image>()->raycastTarget = false;
         GameObject& child = o.world().createObject("Label", &o.transform());
         auto& rt = child.addComponent<ui::RectTransform>();
         rt.anchorMin = {0, 0};
         rt.anchorMax = {1, 1};
         rt.sizeDelta = {0, 0};
         child.addComponent<ui::Text>();
         o.addComponent<ui::Button>().interactable = false;
       },
       true},
  };
  for (const Case& c : cases) {
    Scene s;
    ui::Button& button = s.u.button(s.canvas, "Race", {0.5f, 0.5f}, {0, 0}, {100, 100});
    // Both recorders are attached before the change is applied, so each case differs only in what
    // the change does to the overlay.
    Recorder& underneath = s.recorded(button.gameObject());
    GameObject& overlay = s.u.element(s.canvas, "Overlay", {0.5f, 0.5f}, {0, 0}, {200, 200});
    Recorder& top = s.recorded(overlay);
    c.change(overlay);
    s.mouseDown({400, 240});
    // Only a press is sent, so the element that takes it logs a single "down" and the other logs
    // nothing.
    EXPECT_EQ(underneath.log.size(), c.reachesButton ? 1u : 0u) << c.what;
    EXPECT_EQ(top.log.size(), 0u + (c.reachesButton ? 0 : 1)) << c.what;
    // The static raycast has to agree with the delivered events. When the overlay blocks the
    // press, it returns something other than the button.
    EXPECT_EQ(ui::EventSystem::raycast(s.u.world, {400, 240}) == &button.gameObject(), c.reachesButton) << c.what;
  }
}

TEST(UiHitTest, LaterSiblingsChildrenAndHigherCanvasesAreOnTop) {
  Scene s;
  GameObject& a = s.u.element(s.canvas, "A", {0.5f, 0.5f}, {0, 0}, {100, 100});
  GameObject& b = s.u.element(s.canvas, "B", {0.5f, 0.5f}, {0, 0}, {100, 100});
  EXPECT_EQ(ui::EventSystem::raycast(s.u.world, {400, 240}), &b);
  // A's child is created last but still lies under B, because the whole subtree of an earlier
  // sibling comes below the later sibling.
  GameObject& aChild = s.u.element(a, "AChild", {0.5f, 0.5f}, {0, 0}, {10, 10});
  EXPECT_EQ(ui::EventSystem::raycast(s.u.world, {400, 240}), &b);
  GameObject& bChild = s.u.element(b, "BChild", {0.5f, 0.5f}, {0, 0}, {10, 10});
  EXPECT_EQ(ui::EventSystem::raycast(s.u.world, {400, 240}), &bChild);
  // The elements are at most 100 units wide around (400, 240), so the corner hits nothing; the
  // canvas itself is not a target.
  EXPECT_EQ(ui::EventSystem::raycast(s.u.world, {0, 0}), nullptr);
  (void)aChild;

  GameObject& dialogs = s.u.canvas("Dialogs");
  // The canvas order outranks creation order: at -1 the newer canvas stays behind bChild, and at 1
  // its element comes out in front.
  dialogs.getComponent<ui::Canvas>()->sortingOrder = -1;
  s.u.element(dialogs, "Behind", {0.5f, 0.5f}, {0, 0}, {100, 100});
  EXPECT_EQ(ui::EventSystem::raycast(s.u.world, {400, 240}), &bChild);
  dialogs.getComponent<ui::Canvas>()->sortingOrder = 1;
  EXPECT_EQ(ui::EventSystem::raycast(s.u.world, {400, 240})->name(), "Behind");
}

TEST(UiPointer, UpGoesToThePressedElementAndClickOnlyOverIt) {
  struct Case {
    const char* what;
    Vec2 releaseAt;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"released over it", {400, 240}, {"down", "up", "click"}},
      {"released elsewhere", {10, 10}, {"down", "begin", "drag", "up", "end"}},
      {"released over another button", {700, 240}, {"down", "begin", "drag", "up", "end"}},
  };
  for (const Case& c : cases) {
    Scene s;
    ui::Button& race = s.u.button(s.canvas, "Race", {0.5f, 0.5f}, {0, 0}, {100, 100});
    // Its centre is 400 + 300 = 700, the release point of the third case. The up still belongs to
    // the button that was pressed, so this one must log nothing.
    ui::Button& other = s.u.button(s.canvas, "Other", {0.5f, 0.5f}, {300, 0}, {100, 100});
    Recorder& r = s.recorded(race.gameObject());
    Recorder& o = s.recorded(other.gameObject());
    int clicks = 0;
    race.addListener([&] { ++clicks; });
    s.mouseDown({400, 240});
    EXPECT_TRUE(race.pressed()) << c.what;
    EXPECT_EQ(race.currentColor(), race.pressedColor) << c.what;
    s.mouseUp(c.releaseAt);
    EXPECT_EQ(r.log, c.expected) << c.what;
    EXPECT_TRUE(o.log.empty()) << c.what;
    EXPECT_FALSE(race.pressed()) << c.what;
    // Listeners on the button and handlers on its object have to agree on whether a click took
    // place.
    EXPECT_EQ(clicks, c.expected.back() == "click" ? 1 : 0) << c.what;
  }
}

TEST(UiPointer, PressOnAChildGoesToTheHandlerAbove) {
  Scene s;
  ui::Button& button = s.u.button(s.canvas, "Play", {0.5f, 0.5f}, {0, 0}, {200, 100});
  GameObject& label = s.u.element(button.gameObject(), "Label", {0.5f, 0.5f}, {0, 0}, {100, 50});
  // The label covers the button's centre but has no handler, so the events have to climb to the
  // button's object. Its image is switched off to leave the text as the label's only graphic.
  label.getComponent<ui::Image>()->setEnabled(false);
  label.addComponent<ui::Text>().text = "Play";
  Recorder& r = s.recorded(button.gameObject());
  s.mouseDown({400, 240});
  s.mouseUp({400, 240});
  EXPECT_EQ(r.log, (std::vector<std::string>{"down", "up", "click"}));
}

TEST(UiButton, SceneBindingsCallMethodsWithTheirArgumentsAndFaultsDoNotStopTheRest) {
  Scene s;
  ui::Button& button = s.u.button(s.canvas, "Level4", {0.5f, 0.5f}, {0, 0}, {100, 100});
  GameObject& controller = s.u.world.createObject("LevelSelection");
  Recorder& r = controller.addComponent<Recorder>();
  // The flag and the number after the method name supply the argument, so this binding must log
  // "Hit 4".
  ui::Binding withArg{Ref<GameObject>(&controller), "UiTestRecorder", "HitWith", true, 4};
  // Without a target object this binding cannot be called. It sits between two good ones to show
  // that the fault is logged and the third binding still runs.
  ui::Binding missing;
  missing.method = "Hit";
  ui::Binding plain{Ref<GameObject>(&controller), "", "Hit", false, 0};
  button.onClick = {withArg, missing, plain};
  Log::Capture cap;
  s.mouseDown({400, 240});
  s.mouseUp({400, 240});
  EXPECT_EQ(r.log, (std::vector<std::string>{"Hit 4", "Hit"}));
  EXPECT_TRUE(cap.hasMessage("Level4")) << "the fault names the button's object";
  // Three bindings still make one click event in the log, identified by the button's path.
  EXPECT_EQ(cap.eventsOf("click"), (std::vector<std::string>{"click Canvas/Level4"}));

  button.interactable = false;
  EXPECT_EQ(button.currentColor(), button.disabledColor);
  s.mouseDown({400, 240});
  s.mouseUp({400, 240});
  // The two entries are those of the first click; a button that is not interactable runs none of
  // its bindings.
  EXPECT_EQ(r.log.size(), 2u);
}

// The control panel wiring appends entries to a trigger the scene already filled.
TEST(UiEventTrigger, EntriesAppendedAtRunTimeKeepTheScenesAndFireInOrder) {
  Scene s;
  ui::Button& race = s.u.button(s.canvas, "Race", {0, 0}, {50, 50}, {100, 100});
  auto& trigger = race.gameObject().addComponent<ui::EventTrigger>();
  GameObject& target = s.u.world.createObject("Sound");
  Recorder& sceneSide = target.addComponent<Recorder>();
  std::vector<std::string> order;
  ui::EventTrigger::Entry fromScene;
  fromScene.kind = ui::EventTrigger::Kind::PointerDown;
  // This entry carries both a scene callback, which logs through the Recorder, and a code
  // listener, which logs to order. One press has to run both.
  fromScene.callbacks.push_back({Ref<GameObject>(&target), "UiTestRecorder", "Hit", false, 0});
  fromScene.listeners.push_back([&](const ui::PointerEventData&) { order.push_back("scene down"); });
  trigger.triggers.push_back(fromScene);

  using K = ui::EventTrigger::Kind;
  // Each addEntry call appends an entry of its own, even for a kind already present, so the
  // trigger holds four entries before the first press.
  trigger.addEntry(K::PointerDown, [&](const ui::PointerEventData&) { order.push_back("Racepressed"); });
  trigger.addEntry(K::PointerUp, [&](const ui::PointerEventData&) { order.push_back("Reset"); });
  // A listener that wires another vehicle while the event is going out.
  trigger.addEntry(K::PointerDown, [&](const ui::PointerEventData&) {
    order.push_back("second car");
    // This grows the list while the event is being sent from it. The new entry must not run for
    // the current press, so "late" first shows up on the second press; that press adds another,
    // which makes 4 + 2 = 6 entries.
    trigger.addEntry(K::PointerDown, [&](const ui::PointerEventData&) { order.push_back("late"); });
  });
  EXPECT_TRUE(trigger.hasEntry(K::PointerUp));
  EXPECT_FALSE(trigger.hasEntry(K::Drag));

  const Vec2 at = s.u.centre(race.gameObject());
  s.mouseDown(at);
  EXPECT_EQ(order, (std::vector<std::string>{"scene down", "Racepressed", "second car"}));
  EXPECT_EQ(sceneSide.log, (std::vector<std::string>{"Hit"}));
  s.mouseUp(at);
  EXPECT_EQ(order.back(), "Reset");
  order.clear();
  s.mouseDown(at);
  EXPECT_EQ(order, (std::vector<std::string>{"scene down", "Racepressed", "second car", "late"}));
  EXPECT_EQ(trigger.triggers.size(), 6u);  // each press of "second car" appended one more
}

TEST(UiScrollbar, DragMovesTheValueAndSendsDragEvents) {
  Scene s;
  // A vertical drag control, 200 units tall at the screen's centre, handle a fifth of it.
  GameObject& bar = s.u.element(s.canvas, "Boom", {0.5f, 0.5f}, {0, 0}, {40, 200});
  auto& sb = bar.addComponent<ui::Scrollbar>();
  sb.direction = ui::Scrollbar::Direction::BottomToTop;
  GameObject& handle = s.u.world.createObject("Handle", &bar.transform());
  auto& hrt = handle.addComponent<ui::RectTransform>();
  // With no size of its own the handle is exactly as large as the span between its anchors, which
  // the scrollbar sets.
  hrt.sizeDelta = {0, 0};
  sb.handleRect = &hrt;
  sb.setValue(0.5f);
  // The handle takes 0.2 of the track and 0.8 is left for travel, so a value of 0.5 puts its lower
  // edge at 0.5 * 0.8 = 0.4 and its upper edge at 0.6.
  EXPECT_FLOAT_EQ(hrt.anchorMin.y, 0.4f);
  EXPECT_FLOAT_EQ(hrt.anchorMax.y, 0.6f);
  Recorder& scroller = s.recorded(bar);
  std::vector<float> values;
  sb.addValueListener([&](float v) { values.push_back(v); });

  s.mouseDown({400, 240});  // on the handle: grabbing it does not move it
  EXPECT_FLOAT_EQ(sb.value(), 0.5f);
  s.mouseMove({400, 300});  // 60 px up of 160 px travel
  // The track is 200 px with a 40 px handle, which leaves 160 px of travel. Moving 60 px adds
  // 0.375 and gives 0.875.
  EXPECT_NEAR(sb.value(), 0.5f + 60.0f / 160.0f, 1e-4);
  s.mouseMove({400, 1000});
  EXPECT_FLOAT_EQ(sb.value(), 1.0f);
  s.mouseUp({400, 1000});
  EXPECT_EQ(scroller.log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
  // The listener was added after setValue, grabbing the handle changed nothing, and the release
  // came at the last drag position. Only the two moves are reported.
  EXPECT_EQ(values.size(), 2u);

  // Not interactable: no pointer, no value change.
  sb.interactable = false;
  scroller.log.clear();
  s.mouseDown({400, 150});
  s.mouseMove({400, 145});
  s.mouseUp({400, 140});
  EXPECT_TRUE(scroller.log.empty());
  EXPECT_FLOAT_EQ(sb.value(), 1.0f);

  // A press beside the handle jumps it there.
  sb.interactable = true;
  // The track runs from y 140 to 340, so the lowest handle position covers 140 to 180 with its
  // centre at 160. A press there centres the handle on the pointer and gives 0.
  s.mouseDown({400, 160});
  EXPECT_NEAR(sb.value(), 0.0f, 1e-4);
  s.mouseUp({400, 160});
}

TEST(UiPointer, TwoTouchesHoldTwoButtonsAtOnce) {
  Scene s(PlatformCode::Android);
  ui::Button& race = s.u.button(s.canvas, "Race", {1, 0}, {-60, 60}, {100, 100});
  ui::Button& brake = s.u.button(s.canvas, "handBrake", {0, 0}, {60, 60}, {100, 100});
  Recorder& r = s.recorded(race.gameObject());
  Recorder& b = s.recorded(brake.gameObject());
  s.u.input->injectTouch(0, TouchPhase::Began, s.u.centre(race.gameObject()));
  s.u.frame();
  // Touch 0 is not injected again and counts as still held, so both buttons are down after this
  // frame, each tied to its own finger.
  s.u.input->injectTouch(1, TouchPhase::Began, s.u.centre(brake.gameObject()));
  s.u.frame();
  EXPECT_TRUE(race.pressed());
  EXPECT_TRUE(brake.pressed());
  EXPECT_EQ(s.u.events->pressedBy(0), &race.gameObject());
  EXPECT_EQ(s.u.events->pressedBy(1), &brake.gameObject());
  s.u.input->injectTouch(0, TouchPhase::Ended, s.u.centre(race.gameObject()));
  s.u.frame();
  EXPECT_FALSE(race.pressed());
  EXPECT_TRUE(brake.pressed());
  s.u.input->injectTouch(1, TouchPhase::Cancelled, s.u.centre(brake.gameObject()));
  s.u.frame();
  EXPECT_EQ(r.log, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(b.log, (std::vector<std::string>{"down", "up"}));  // cancelled: no click

  // The touch path ignores the mouse.
  s.mouseDown(s.u.centre(race.gameObject()));
  EXPECT_EQ(r.log.size(), 3u);
}

}  // namespace
}  // namespace farm
