/*
 * Runs JSON input scripts and direct driver calls against a small canvas and checks what reaches
 * the button and the Input state. The Panel fixture records each pointer event with its scene
 * frame, so a test compares one list of strings to verify both order and timing. Scripts go
 * through the parser into a player that the world owns and that acts as frames run. The
 * scene-change test builds its own world and menus instead, and the last test calls the driver
 * functions without a script.
 */
#include "engine/ui/script_player.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

using test::UiWorld;

// A control panel: the "Race" pedal with a trigger that logs the scene frame of each event.
struct Panel {
  UiWorld u;
  ui::Button* race = nullptr;
  std::vector<std::string> log;

  explicit Panel(PlatformCode p) : u(1280, 720, p) {
    GameObject& canvas = u.canvas();
    GameObject& controls = u.world.createObject("Controls", &canvas.transform());
    auto& rt = controls.addComponent<ui::RectTransform>();
    // Stretched over the whole canvas, so the button's {1, 0} anchor below is the bottom right
    // corner of the screen.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    race = &u.button(controls, "Race", {1, 0}, {-80, 80}, {120, 120});
    auto& trigger = race->gameObject().addComponent<ui::EventTrigger>();
    // The handlers keep `this` and the bare `what` pointer: a Panel must stay where it was built,
    // and `what` must be a string literal.
    auto note = [this](const char* what) {
      return [this, what](const ui::PointerEventData&) {
        log.push_back(std::string(what) + " " + std::to_string(u.world.time().frameInScene()));
      };
    };
    trigger.addEntry(ui::EventTrigger::Kind::PointerDown, note("down"));
    trigger.addEntry(ui::EventTrigger::Kind::PointerUp, note("up"));
    race->addListener([this] { log.push_back("click " + std::to_string(u.world.time().frameInScene())); });
  }

  // The world owns the player, so the returned reference is good only as long as this Panel.
  ui::ScriptPlayer& play(const char* json) {
    std::string error;
    auto script = parseInputScript(json, error);
    EXPECT_TRUE(script) << error;
    return u.world.add(std::make_unique<ui::ScriptPlayer>(*script));
  }
};

TEST(UiScriptPlayer, PressReleaseAndTapReachTheElementOnBothPaths) {
  for (PlatformCode p : {PlatformCode::DesktopEditor, PlatformCode::Android}) {
    Panel panel(p);
    auto& player = panel.play(R"({"actions": [{"frame": 3, "press": "Canvas/Controls/Race"},
        {"frame": 6, "release": "Canvas/Controls/Race"}, {"frame": 10, "tap": "Canvas/Controls/Race"}]})");
    // Frames count from 0, so this runs 0 to 12. The tap at 10 presses in 10 and releases in 11,
    // and the click comes with the release.
    panel.u.frame(13);
    EXPECT_EQ(panel.log, (std::vector<std::string>{"down 3", "up 6", "click 6", "down 10", "up 11", "click 11"}))
        << static_cast<int>(p);
    EXPECT_TRUE(player.finished());
    EXPECT_FALSE(player.failed());
    // Neither kind of pointer may stay held once the script is done, whichever platform ran it.
    EXPECT_EQ(panel.u.input->touchCount(), 0);
    EXPECT_FALSE(panel.u.input->mouseButton(0));
  }
}

TEST(UiScriptPlayer, TouchKeyAndAxisActionsReachInput) {
  Panel panel(PlatformCode::Android);
  panel.play(R"({"actions": [{"frame": 1, "touch": "began", "index": 4, "x": 120, "y": 200},
      {"frame": 2, "touch": "moved", "index": 4, "x": 140, "y": 180},
      {"frame": 2, "key": "down", "name": "Escape"}, {"frame": 3, "axis": "Horizontal", "value": -0.5}]})");
  // Runs frames 0 and 1, so the last input seen is the "began" action of frame 1. Each later
  // single frame moves on by one action frame.
  panel.u.frame(2);
  ASSERT_EQ(panel.u.input->touchCount(), 1);
  // The script's index becomes the finger id; the touch's place in the list is still 0.
  EXPECT_EQ(panel.u.input->touch(0).fingerId, 4);
  EXPECT_EQ(panel.u.input->touch(0).phase, TouchPhase::Began);
  panel.u.frame();
  EXPECT_EQ(panel.u.input->touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(panel.u.input->touch(0).position, Vec2(140, 180));
  EXPECT_TRUE(panel.u.input->keyDown("Escape"));
  panel.u.frame();
  // keyDown holds only for the frame of the press, and no key-up action is needed to end it.
  EXPECT_FALSE(panel.u.input->keyDown("Escape"));
  EXPECT_FLOAT_EQ(panel.u.input->axis("Horizontal"), -0.5f);
}

TEST(UiScriptPlayer, AMissingPathEndsTheRunNamingActionAndPath) {
  Panel panel(PlatformCode::DesktopEditor);
  auto& player = panel.play(R"({"actions": [{"frame": 1, "tap": "Canvas/Controls/Race"},
      {"frame": 4, "press": "Canvas/Controls/Nitro"}, {"frame": 5, "key": "down", "name": "Escape"}]})");
  Log::Capture cap;
  // Frames 0 to 3, just short of the bad action at frame 4. The next three frames cover it and the
  // key action at 5.
  panel.u.frame(4);
  EXPECT_FALSE(player.failed());
  panel.u.frame(3);
  EXPECT_TRUE(player.failed());
  // Actions are numbered from 0, so the second one is "action 1".
  EXPECT_NE(player.failure().find("action 1"), std::string::npos) << player.failure();
  EXPECT_NE(player.failure().find("Canvas/Controls/Nitro"), std::string::npos) << player.failure();
  EXPECT_TRUE(panel.u.world.application().quitRequested());
  EXPECT_TRUE(cap.hasMessage("Canvas/Controls/Nitro"));
  EXPECT_FALSE(panel.u.input->key("Escape")) << "actions after the failure do not run";
}

TEST(UiScriptPlayer, ALowerFrameWaitsForTheNextScene) {
  test::registerAllTypes();
  // Declared before the world, as are the clicks, because the world keeps pointers into both and
  // must be destroyed first.
  test::CodeScenes scenes;
  std::vector<std::string> clicks;
  auto menu = [&](const char* buttonName) {
    // The name is captured by value: the parameter of `menu` is gone by the time the scene is
    // built.
    return [&clicks, buttonName](World& w) {
      GameObject& canvas = w.createObject("Canvas");
      canvas.addComponent<ui::Canvas>();
      canvas.addComponent<ui::RectTransform>();
      GameObject& b = w.createObject(buttonName, &canvas.transform());
      b.addComponent<ui::RectTransform>();
      b.addComponent<ui::Image>();
      b.addComponent<ui::Button>().addListener([&clicks, &w, buttonName] {
        clicks.push_back(std::string(buttonName) + " " + std::to_string(w.time().frameInScene()));
        if (std::string(buttonName) == "Play") w.loadScene(1);
      });
    };
  };
  scenes.add("MainMenu", menu("Play"));
  scenes.add("LevelSelection", menu("Level1"));
  World world;
  world.setSceneSource(&scenes);
  ui::installUi(world);
  std::string error;
  auto script = parseInputScript(R"({"actions": [{"frame": 20, "tap": "Canvas/Play"},
      {"frame": 5, "tap": "Canvas/Level1"}]})",
                                 error);
  ASSERT_TRUE(script) << error;
  auto& player = world.add(std::make_unique<ui::ScriptPlayer>(*script));
  ASSERT_TRUE(world.loadSceneNow(0));
  // The first scene takes frames 0 to 21 and the second 0 to 6, 29 in all, so 30 is just enough.
  test::runFrames(world, 30);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play 21", "Level1 6"}));
  EXPECT_FALSE(player.failed()) << player.failure();
}

// Scripted drivers call the same vocabulary from a behaviour's update.
class TapOnce final : public Behaviour {
 public:
  void update() override {
    if (done) return;
    // Set before the tap, so a failed tap is not tried again and its error stays readable.
    done = true;
    ok = ui::tap(world(), "Canvas/Controls/Race", &error);
  }
  bool done = false, ok = false;
  std::string error;
};

TEST(UiDriver, TapFromUpdateIsPressedNextFrameAndReleasedAfter) {
  for (PlatformCode p : {PlatformCode::DesktopEditor, PlatformCode::Android}) {
    Panel panel(p);
    GameObject& driver = panel.u.world.createObject("Driver");
    auto& tapper = driver.addComponent<TapOnce>();
    panel.u.frame(4);
    EXPECT_TRUE(tapper.ok) << tapper.error;
    // The update of frame 0 asks for the tap, so the press shows in frame 1; a script's press
    // shows in its own frame.
    EXPECT_EQ(panel.log, (std::vector<std::string>{"down 1", "up 2", "click 2"})) << static_cast<int>(p);
  }
  Panel panel(PlatformCode::DesktopEditor);
  std::string error;
  EXPECT_FALSE(ui::press(panel.u.world, "Canvas/Nowhere", &error));
  EXPECT_NE(error.find("no object at path 'Canvas/Nowhere'"), std::string::npos) << error;
  // The path exists here, so the error is about the missing press and not about the lookup.
  EXPECT_FALSE(ui::release(panel.u.world, "Canvas/Controls/Race", &error));
  EXPECT_NE(error.find("not pressed"), std::string::npos) << error;
  Vec2 c;
  ASSERT_TRUE(ui::elementCentre(panel.u.world, "Canvas/Controls/Race", c));
  // Pivot in the corner: the 120-unit square's centre is 140 units in from each edge.
  EXPECT_NEAR(c.x, 1280 - 140 * 1.5f, 1e-3);
  // Screen y runs up from the bottom edge. At a canvas scale of 1.5 the centre is at x 1280 - 210
  // = 1070, y 210.
  EXPECT_NEAR(c.y, 140 * 1.5f, 1e-3);
}

}  // namespace
}  // namespace farm
