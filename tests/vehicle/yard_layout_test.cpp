// Where the thumbs go: the steering wheel and the pedals of the yard's control panel at a
// 16:9 screen and a wide phone, laid out (headless), and drawn (in a window, under a display).
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <unistd.h>
#include <algorithm>

#include <filesystem>

#include "app/cli/setup.h"
#include "engine/platform/desktop.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "vehicle/rotation.h"
#include "vehicle/yard_world.h"

namespace farm {
namespace {

using test::YardWorld;

// Screen rect (origin bottom left) of a panel element.
Rect panelRect(YardWorld& y, const std::string& name) {
  return y.at("Canvas/Controls/" + name).getComponent<ui::RectTransform>()->screenRect();
}

// The wheel's rect in screen pixels (origin bottom left).
Rect wheelRect(YardWorld& y) {
  const game::Rotation& r = *y.at("Vehicles/Tractor Red").getComponent<game::Rotation>();
  const float h = static_cast<float>(y.world.screen().height);
  return {r.steeringRect.x, h - r.steeringRect.y - r.steeringRect.height, r.steeringRect.width, r.steeringRect.height};
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(VehicleYardLayout, WheelBottomLeftPedalsBottomRightAndNothingInTheWheelsArea) {
  for (auto [w, h] : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{2400, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    YardWorld y(0, w, h);
    y.frames(1);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const Rect wheel = wheelRect(y);
    EXPECT_LT(wheel.center().x, W / 3);
    EXPECT_LT(wheel.center().y, H / 2);
    const game::Rotation& rot = *y.at("Vehicles/Tractor Red").getComponent<game::Rotation>();
    const Rect area{rot.steeringRect2.x, H - rot.steeringRect2.y - rot.steeringRect2.height, rot.steeringRect2.width,
                    rot.steeringRect2.height};
    for (const char* b : {"Race", "Reverse", "HandBrake", "Camera", "View", "LightButton", "Pause"}) {
      const Rect r = panelRect(y, b);
      EXPECT_FALSE(overlaps(r, area)) << b << " sits in the wheel's touch area";
      // A thumb is about a fifth of a phone's height across.
      EXPECT_GE(std::min(r.width, r.height), H * 0.13f) << b;
    }
    for (const char* pedal : {"Race", "Reverse", "HandBrake"}) {
      const Rect r = panelRect(y, pedal);
      EXPECT_GT(r.x, W / 2) << pedal;
      EXPECT_LT(r.center().y, H / 3) << pedal;
      EXPECT_LE(r.x + r.width, W) << pedal;
      EXPECT_GE(r.y, 0) << pedal;
    }
    // The accelerator outermost, under the right thumb.
    EXPECT_GT(panelRect(y, "Race").x, panelRect(y, "Reverse").x);
    EXPECT_GT(panelRect(y, "Reverse").x, panelRect(y, "HandBrake").x);
  }
}

TEST(VehicleYardLayout, EveryDesktopShortcutFindsItsButtonOnThePanel) {
  YardWorld y(0);
  y.frames(1);
  for (const Shortcut& s : app::controlShortcuts()) {
    // Sub-panels (the excavator's bars, its dumper's pedals, the forklift's lift) are their scenes' own.
    if (std::count(s.paths.front().begin(), s.paths.front().end(), '/') > 2) continue;
    GameObject* o = y.world.findByPath(s.paths.front());
    ASSERT_NE(o, nullptr) << s.hint << ": " << s.paths.front();
    EXPECT_NE(o->getComponent<ui::Button>(), nullptr) << s.paths.front();
  }
}

TEST(VehicleYardLayout, ScreenshotsShowTheWheelAndPedalsWhereLaidOut) {
  if (!desktop::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    YardWorld y(0, w, h);
    y.frames(900);  // the objective has gone and the wheel is shown
    ASSERT_TRUE(game::GameController::showSteering);
    const auto file =
        std::filesystem::temp_directory_path() / ("farm_yard_" + std::to_string(::getpid()) + "_" + std::to_string(w) + ".png");
    desktop::Options o;
    o.width = w;
    o.height = h;
    o.screenshot = file;
    o.frames = 2;
    ASSERT_EQ(desktop::runDesktop(y.world, o), 0);
    int iw = 0, ih = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &iw, &ih, &n, 4);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(iw, w);
    ASSERT_EQ(ih, h);
    // Pixels of a colour inside a screen rect (origin bottom left), counted on a grid.
    auto count = [&](const Rect& r, auto match) {
      int hits = 0;
      for (float sy = r.y; sy < r.y + r.height; sy += 2)
        for (float sx = r.x; sx < r.x + r.width; sx += 2) {
          const int x = static_cast<int>(sx), yy = h - 1 - static_cast<int>(sy);
          if (x < 0 || yy < 0 || x >= w || yy >= h) continue;
          const unsigned char* p = px + (static_cast<size_t>(yy) * w + x) * 4;
          hits += match(p[0], p[1], p[2]);
        }
      return hits;
    };
    auto yellow = [](int r, int g, int b) { return r > 200 && g > 150 && b < 90; };
    auto green = [](int r, int g, int b) { return g > 150 && r < 120 && b < 120; };
    auto red = [](int r, int g, int b) { return r > 170 && g < 90 && b < 90; };
    // The wheel's yellow top mark sits in the top tenth of its rect, at the centre.
    const Rect wheel = wheelRect(y);
    const Rect mark{wheel.center().x - wheel.width * 0.1f, wheel.y + wheel.height * 0.85f, wheel.width * 0.2f,
                    wheel.height * 0.15f};
    EXPECT_GT(count(mark, yellow), 0) << "the steering wheel is drawn at its rect";
    const Rect below{wheel.x, wheel.y - wheel.height, wheel.width, wheel.height * 0.5f};
    EXPECT_EQ(count(below, yellow), 0);
    // The accelerator's green cap and the brake pedal's red cap at the tops of their rects.
    auto top = [](Rect r) { return Rect{r.x, r.y + r.height * 0.8f, r.width, r.height * 0.2f}; };
    EXPECT_GT(count(top(panelRect(y, "Race")), green), 0) << "accelerator";
    EXPECT_GT(count(top(panelRect(y, "Reverse")), red), 0) << "brake pedal";
    EXPECT_GT(count(panelRect(y, "HandBrake"), red), 0) << "handbrake knob";
    stbi_image_free(px);
    if (!std::getenv("FARM_KEEP_SHOTS")) std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace farm
