// The help tutorial played headless from a fresh store: the scripted player does what each
// arrow points at and the tutorial returns to the menu; a bar dragged to one end only, or a
// camera button pressed twice in one frame, leave or move the steps as they should.
#include <gtest/gtest.h>

#include "drivers/help_driver.h"
#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"
#include "frontend/help.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"
#include "vehicle/camera_views.h"

namespace farm {
namespace {

using drivers::HelpDriver;
using game::Help;
using test::PlayWorld;

constexpr int kTutorial = 13;

struct Tutorial {
  PlayWorld p;
  Tutorial() {
    if (!p.world.loadSceneNow(kTutorial)) throw std::runtime_error("the tutorial did not load");
  }
  Help& help() const { return *p.at("Tutorial").getComponent<Help>(); }
  // Runs the driver until the scene changes or `frames` have run; the frames it took.
  int run(HelpDriver& d, int frames) {
    for (int i = 0; i < frames; ++i) {
      d.step(p.world);
      p.world.runFrame(test::kFrame);
      if (p.world.buildIndex() != kTutorial) return i + 1;
    }
    return frames;
  }
};

TEST(HelpTutorialPlay, TheScriptedPlayerWalksItFromAFreshStoreToTheMenu) {
  Tutorial t;
  EXPECT_EQ(t.p.scenes->sceneName(kTutorial), "help");  // the menu loads it by that name
  for (const char* bar : {"Throttle", "Body", "Boom", "Arm", "Bucket"}) {
    const auto* b = t.p.at(std::string("Canvas/Controls/Excavator/") + bar).getComponent<ui::Scrollbar>();
    EXPECT_FALSE(b->interactable) << bar;
    EXPECT_FLOAT_EQ(b->value(), 0.5f) << bar;
  }
  HelpDriver d;
  const int frames = t.run(d, 60 * 120);
  EXPECT_TRUE(d.failure().empty()) << d.failure();
  ASSERT_EQ(t.p.world.buildIndex(), 0) << "still in the tutorial after " << frames << " frames";
  EXPECT_TRUE(t.p.faults().empty()) << t.p.faults().front();
}

TEST(HelpTutorialPlay, EachStepShowsItsPictureAndLeavesTheLastControlOff) {
  Tutorial t;
  HelpDriver d;
  int last = 0;
  for (int i = 0; i < 60 * 60 && t.help().step() != Help::wait; ++i) {
    t.run(d, 1);
    if (t.help().current() != last) {
      last = t.help().current();
      SCOPED_TRACE("step " + std::to_string(last));
      const auto* picture = t.p.at("Canvas/Instruction/Picture").getComponent<ui::Image>();
      EXPECT_EQ(picture->sprite, t.help().Images[static_cast<size_t>(last)]);
      EXPECT_TRUE(t.p.at("Canvas/Arrows/Arrow " + std::to_string(last)).activeSelf());
      EXPECT_FALSE(t.p.at("Canvas/Arrows/Arrow " + std::to_string(last - 1)).activeSelf());
      if (last >= 2) {
        const auto& prev = *t.help().Buttons[static_cast<size_t>(last - 1)];
        EXPECT_FALSE(prev.getComponent<ui::Scrollbar>()->interactable) << prev.path();
      }
    }
  }
  ASSERT_EQ(t.help().step(), Help::wait);
  EXPECT_EQ(t.help().current(), 5);
  EXPECT_FALSE(t.p.at("Canvas/Arrows/Arrow 5").activeSelf());
  // Further use changes nothing; the menu loads a second after the last step.
  HelpDriver again;
  again.step(t.p.world);
  const int frames = t.run(again, 120);
  EXPECT_EQ(t.p.world.buildIndex(), 0);
  EXPECT_NEAR(frames, 60, 3);
}

TEST(HelpTutorialPlay, ABarDraggedToOneEndOnlyDoesNotAdvance) {
  for (float end : {0.0f, 1.0f}) {
    SCOPED_TRACE("end " + std::to_string(end));
    Tutorial t;
    HelpDriver d;
    while (t.help().step() != Help::bodyrotater) t.run(d, 1);  // camera and throttle done
    HelpDriver half;
    half.onlyEnd = end;
    t.run(half, 300);
    EXPECT_EQ(t.help().step(), Help::bodyrotater);
    EXPECT_TRUE(t.p.at("Canvas/Arrows/Arrow 2").activeSelf());
  }
  // The throttle likewise: seen at one end only, its step stays.
  Tutorial t;
  HelpDriver d;
  while (t.help().step() != Help::enginethrottle) t.run(d, 1);
  HelpDriver half;
  half.onlyEnd = 1.0f;
  t.run(half, 300);
  EXPECT_EQ(t.help().step(), Help::enginethrottle);
}

TEST(HelpTutorialPlay, TwoCameraPressesInOneFrameDoNotSkipTheCount) {
  Tutorial t;
  t.p.world.runFrame(test::kFrame);
  auto& camera = *t.p.at("Canvas/Controls/Camera").getComponent<game::CameraScript>();
  for (int i = 0; i < 4; ++i) {
    camera.UpdateAngles();
    t.p.world.runFrame(test::kFrame);
  }
  EXPECT_EQ(t.help().step(), Help::camera);
  camera.UpdateAngles();  // a key and a finger on the same frame
  camera.UpdateAngles();
  t.p.world.runFrame(test::kFrame);
  EXPECT_EQ(camera.click, 6);
  EXPECT_EQ(t.help().step(), Help::enginethrottle);
}

// The marks under the camera picture light one per press as it lands, and go with the step.
TEST(HelpTutorialPlay, TheCameraStepsMarksLightAsThePressesLand) {
  Tutorial t;
  t.p.world.runFrame(test::kFrame);
  auto& camera = *t.p.at("Canvas/Controls/Camera").getComponent<game::CameraScript>();
  auto lit = [&] {
    int n = 0;
    for (const auto& dot : t.help().dots) n += dot->color == t.help().dotLit;
    return n;
  };
  ASSERT_EQ(t.help().dots.size(), 5u);
  EXPECT_EQ(lit(), 0);
  for (int press = 1; press <= 4; ++press) {
    camera.UpdateAngles();
    t.p.world.runFrame(test::kFrame);
    EXPECT_EQ(lit(), press);
    EXPECT_TRUE(t.help().dots.front()->gameObject().activeInHierarchy());
  }
  camera.UpdateAngles();
  t.p.world.runFrame(test::kFrame);
  EXPECT_EQ(t.help().step(), Help::enginethrottle);
  EXPECT_FALSE(t.help().dots.front()->gameObject().activeInHierarchy());
}

// The tutorial can be left at any step: its back button, or the back key on release (the
// menu it goes to reads the same key to quit, on its own release).
TEST(HelpTutorialPlay, TheBackButtonAndTheBackKeyLeaveForTheMenuAtAnyStep) {
  for (Help::ButtonsType at : {Help::camera, Help::elevator}) {
    for (bool key : {false, true}) {
      SCOPED_TRACE(std::string(key ? "key" : "button") + " at step " + std::to_string(at));
      Tutorial t;
      HelpDriver d;
      while (t.help().step() != at) t.run(d, 1);
      if (key) {
        Input& in = *t.p.world.get<Input>();
        in.injectKey("Escape", true);
        t.p.world.runFrame(test::kFrame);
        EXPECT_EQ(t.p.world.buildIndex(), kTutorial) << "left on the key's press";
        in.injectKey("Escape", false);
      } else {
        std::string error;
        ASSERT_TRUE(ui::tap(t.p.world, "Canvas/Back", &error)) << error;
        t.p.world.runFrame(test::kFrame);  // the finger lifts on the next frame
      }
      t.p.world.runFrame(test::kFrame);
      EXPECT_EQ(t.p.world.buildIndex(), 0);
      test::runFrames(t.p.world, 5);
      EXPECT_FALSE(t.p.world.application().quitRequested()) << "the menu took the same release as its own";
    }
  }
}

// At every step and size, the arrow clears the label of every bar, and nothing at the top
// left sits under the phone's banner (320 x 50 canvas units in the corner).
TEST(HelpTutorialPlay, ArrowsClearTheBarsLabelsAndTheBannerClearsTheText) {
  for (auto [w, h] : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{3840, 2160}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Tutorial t;
    t.p.world.screen() = {w, h};
    const float scale = static_cast<float>(h) / 480.0f;
    const Rect banner{0, static_cast<float>(h) - 50 * scale, 320 * scale, 50 * scale};
    auto rectOf = [&](const std::string& path) { return t.p.at(path).getComponent<ui::RectTransform>()->screenRect(); };
    auto apart = [](const Rect& a, const Rect& b) {
      return a.x + a.width <= b.x + 0.5f || b.x + b.width <= a.x + 0.5f || a.y + a.height <= b.y + 0.5f ||
             b.y + b.height <= a.y + 0.5f;
    };
    for (const char* top : {"Canvas/Title", "Canvas/Instruction", "Canvas/Arrows/Arrow 0/Text"})
      EXPECT_TRUE(apart(rectOf(top), banner)) << top << " is under the banner";
    HelpDriver d;
    for (int step = 0; step < 6; ++step) {
      while (t.help().current() < step) t.run(d, 1);
      const std::string arrow = "Canvas/Arrows/Arrow " + std::to_string(step) + "/Pointer";
      for (const char* bar : {"Throttle", "Body", "Boom", "Arm", "Bucket"}) {
        const std::string label = std::string("Canvas/Controls/Excavator/") + bar + "/Label";
        EXPECT_TRUE(apart(rectOf(arrow), rectOf(label))) << arrow << " covers " << label;
      }
      EXPECT_TRUE(apart(rectOf(arrow), rectOf("Canvas/Arrows/Arrow " + std::to_string(step) + "/Text")));
    }
  }
}

}  // namespace
}  // namespace farm
