// The desktop loop end to end: screenshots of the built-in scene (offscreen through EGL,
// and in a window when there is a display), UI scaling to the window, the no-display
// answer, and the same state as a headless run at the fixed frame time.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "desktop/desktop_scene.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/gl/gl_renderer.h"
#include "engine/input/input.h"
#include "engine/platform/desktop.h"
#include "engine/prefs/settings.h"
#include "engine/ui/elements.h"
#include "engine/ui/key_shortcuts.h"
#include "engine/ui/layout.h"
#include "support/fixtures.h"

namespace farm::test {
namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::array<int, 3> at(float x, float y) const {
    const size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

std::optional<Image> readPng(const std::filesystem::path& file) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!data) return std::nullopt;
  Image img{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4)};
  stbi_image_free(data);
  return img;
}

std::filesystem::path tempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("farm_desktop_" + std::to_string(::getpid()) + "_" + name);
}

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Checks the demo scene's picture: the size, the panel and title where the 800 x 480
// layout scaled by height puts them, the sky above the scene.
void expectDemoPicture(const Image& img, int width, int height) {
  ASSERT_EQ(img.width, width);
  ASSERT_EQ(img.height, height);
  const float s = static_cast<float>(height) / 480.0f;
  using L = DemoLayout;
  // Panel: top left, margin and size in canvas units.
  const float px = (L::kPanelMargin + L::kPanelSize / 2) * s;
  const auto panel = img.at(px, px);
  EXPECT_NEAR(panel[0], L::kPanelColor.r * 255, 2);
  EXPECT_NEAR(panel[1], L::kPanelColor.g * 255, 2);
  const auto outside = img.at((L::kPanelMargin + L::kPanelSize + 4) * s, px);
  EXPECT_GT(std::abs(outside[0] - panel[0]) + std::abs(outside[1] - panel[1]), 60) << "the panel ends where laid out";
  // Title: white glyphs inside its rect, none in a band well below it.
  int white = 0, whiteBelow = 0;
  const float left = width / 2.0f - L::kTitleWidth / 2 * s, right = width / 2.0f + L::kTitleWidth / 2 * s;
  const float top = L::kTitleTop * s, bottom = (L::kTitleTop + L::kTitleHeight) * s;
  for (float y = top; y < bottom; y += 1)
    for (float x = left; x < right; x += 2) {
      const auto p = img.at(x, y);
      white += p[0] > 245 && p[1] > 245 && p[2] > 245;
    }
  for (float y = bottom + 20 * s; y < bottom + 60 * s; y += 1)
    for (float x = left; x < right; x += 2) {
      const auto p = img.at(x, y);
      whiteBelow += p[0] > 245 && p[1] > 245 && p[2] > 245;
    }
  EXPECT_GT(white, 100) << "the title's text is drawn in its rect";
  EXPECT_EQ(whiteBelow, 0);
  // Sky at the top right corner, away from the UI: blue over red.
  const auto sky = img.at(width - 5.0f, 5.0f);
  EXPECT_GT(sky[2], sky[0] + 30);
  // The ground at the bottom centre: green over blue.
  const auto ground = img.at(width / 2.0f, height - 10.0f);
  EXPECT_GT(ground[1], ground[2]);
}

class DesktopRunTest : public testing::Test {
 protected:
  // A 640 x 360 window for `frames` fixed frames, as fast as it goes.
  static desktop::Options windowRun(long long frames) {
    desktop::Options o;
    o.width = 640;
    o.height = 360;
    o.fixedDt = true;
    o.unlimited = true;
    o.maxFrames = frames;
    o.pauseWhenAway = false;  // other test windows on the display may take the focus
    return o;
  }
  void SetUp() override { registerAllTypes(); }
  int shoot(World& world, const std::filesystem::path& file, int w, int h, bool offscreen) {
    desktop::Options o;
    o.width = w;
    o.height = h;
    o.screenshot = file;
    o.frames = 3;
    o.forceOffscreen = offscreen;
    return desktop::runDesktop(world, o);
  }
};

TEST_F(DesktopRunTest, OffscreenScreenshotShowsTheSceneAndItsScaledUi) {
  if (!desktop::offscreenAvailable()) GTEST_SKIP() << "no offscreen GL: EGL's surfaceless platform is missing";
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{2560, 1440}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    World world;
    buildDemoScene(world);
    const auto file = tempFile("shot.png");
    ASSERT_EQ(shoot(world, file, w, h, true), 0);
    EXPECT_EQ(desktop::lastRunStats().frames, 3);
    auto img = readPng(file);
    ASSERT_TRUE(img) << "no PNG at " << file;
    expectDemoPicture(*img, w, h);
    if (!std::getenv("FARM_KEEP_SHOTS")) std::filesystem::remove(file);
  }
}

TEST_F(DesktopRunTest, EveryQualityDrawsTheSameLayoutWithTheUiAtFullResolution) {
  if (!desktop::offscreenAvailable()) GTEST_SKIP() << "no offscreen GL: EGL's surfaceless platform is missing";
  for (auto q : {desktop::Quality::Low, desktop::Quality::High}) {
    SCOPED_TRACE(desktop::qualityName(q));
    World world;
    buildDemoScene(world);
    const auto file = tempFile("quality.png");
    desktop::Options o;
    o.screenshot = file;
    o.frames = 3;
    o.forceOffscreen = true;
    o.quality = q;
    ASSERT_EQ(desktop::runDesktop(world, o), 0);
    auto img = readPng(file);
    ASSERT_TRUE(img) << "no PNG at " << file;
    expectDemoPicture(*img, 1280, 720);
    std::filesystem::remove(file);
  }
}

// The settings screen changes the World's settings while the loop runs: the renderer takes
// the new quality from the next frame, without a restart.
TEST_F(DesktopRunTest, AQualityChosenWhileRunningReachesTheRendererAtOnce) {
  if (!desktop::offscreenAvailable()) GTEST_SKIP() << "no offscreen GL: EGL's surfaceless platform is missing";
  struct ChooseLow final : Subsystem {
    int frames = 0;
    void endFrame(World& w) override {
      if (++frames != 2) return;
      Settings s = SettingsService::of(w).settings();
      s.quality = Quality::Low;
      SettingsService::of(w).set(s);
    }
  };
  World world;
  buildDemoScene(world);
  SettingsService::of(world);
  world.add(std::make_unique<ChooseLow>());
  desktop::Options o;
  o.screenshot = tempFile("chosen.png");
  o.frames = 4;
  o.forceOffscreen = true;
  o.quality = Quality::Default;
  ASSERT_EQ(desktop::runDesktop(world, o), 0);
  const auto* renderer = world.get<gl::GlRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_FLOAT_EQ(renderer->settings().sceneScale, 0.5f);
  EXPECT_FALSE(renderer->settings().shadows);
  std::filesystem::remove(*o.screenshot);
}

TEST_F(DesktopRunTest, WindowScreenshotUnderADisplayMatchesTheLayout) {
  if (!desktop::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run for the window path)";
  World world;
  buildDemoScene(world);
  const auto file = tempFile("window.png");
  ASSERT_EQ(shoot(world, file, 1280, 720, false), 0);
  auto img = readPng(file);
  ASSERT_TRUE(img);
  expectDemoPicture(*img, 1280, 720);
  if (!std::getenv("FARM_KEEP_SHOTS")) std::filesystem::remove(file);
}

TEST_F(DesktopRunTest, WithoutADisplayItRefusesAndNamesTheWaysOut) {
  EnvGuard display("DISPLAY"), wayland("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  World world;
  Log::Capture log;
  Log::setQuiet(true);
  EXPECT_EQ(desktop::runDesktop(world, desktop::Options{}), 2);
  Log::setQuiet(false);
  EXPECT_TRUE(log.hasMessage("--headless"));
  EXPECT_TRUE(log.hasMessage("--screenshot"));
  EXPECT_EQ(world.time().frameCount(), 0);
}

// Moves by the "Horizontal" axis and spins with time: its pose sums up every frame.
class Drifter final : public Behaviour {
 public:
  void update() override {
    Input* in = world().get<Input>();
    const float h = in ? in->axis("Horizontal") : 0.0f;
    transform().translate(Vec3(h * 3.0f, 0, 1.0f) * world().time().deltaTime(), false);
    transform().rotate(Vec3(0, 90.0f * world().time().deltaTime(), 0));
  }
};

TEST_F(DesktopRunTest, FixedFrameDesktopRunEndsInTheHeadlessState) {
  if (!desktop::offscreenAvailable()) GTEST_SKIP() << "no offscreen GL: EGL's surfaceless platform is missing";
  auto run = [](bool desktopLoop) {
    World world;
    buildDemoScene(world);
    GameObject& o = world.createObject("Drifter");
    o.addComponent<Drifter>();
    world.get<Input>()->setAxisValue("Horizontal", 0.5f);
    if (desktopLoop) {
      desktop::Options opt;
      opt.width = 320;
      opt.height = 180;
      opt.forceOffscreen = true;
      opt.fixedDt = true;
      opt.unlimited = true;
      opt.maxFrames = 300;
      EXPECT_EQ(desktop::runDesktop(world, opt), 0);
    } else {
      runFrames(world, 300);
    }
    EXPECT_EQ(world.time().frameCount(), 300);
    return std::pair{o.transform().position(), o.transform().rotation()};
  };
  const auto headless = run(false);
  const auto desktop = run(true);
  EXPECT_EQ(headless.first, desktop.first);
  EXPECT_EQ(headless.second, desktop.second);
  EXPECT_NEAR(headless.first.z, 299.0f / 60.0f, 1e-3f) << "frame 0 of a scene runs at time 0";
}

// Pushes SDL events at given frames (after the window is up, as real keys come) and
// records whether the button is down in each frame.
class KeyScript final : public Behaviour {
 public:
  std::vector<std::pair<long long, SDL_Event>> events;
  ui::Button* button = nullptr;
  std::vector<bool> pressed;
  void update() override {
    pressed.push_back(button->pressed());
    for (auto& [frame, e] : events)
      if (frame == world().time().frameCount()) SDL_PushEvent(&e);
  }
};

TEST_F(DesktopRunTest, KeyShortcutHoldsAnOnScreenButtonThroughPointerEvents) {
  if (!desktop::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run for the window path)";
  World world;
  buildDemoScene(world);
  GameObject& gas = world.createObject("Gas", &world.find("Canvas")->transform());
  auto& rt = gas.addComponent<ui::RectTransform>();
  rt.anchorMin = rt.anchorMax = rt.pivot = {1, 0};
  rt.anchoredPosition = {-20, 20};
  rt.sizeDelta = {80, 120};
  gas.addComponent<ui::Image>();
  ui::Button& button = gas.addComponent<ui::Button>();
  KeyScript& script = world.createObject("Keys").addComponent<KeyScript>();
  script.button = &button;
  SDL_Event down{}, up{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.scancode = SDL_SCANCODE_W;
  up.type = SDL_KEYUP;
  up.key.keysym.scancode = SDL_SCANCODE_W;
  script.events = {{1, down}, {5, up}};

  ui::KeyShortcuts::install(world, {{"W", {"Up", "W"}, {"RightTrigger"}, {"Missing/Gas", "Canvas/Gas"}}});
  desktop::Options o = windowRun(9);
  ASSERT_EQ(desktop::runDesktop(world, o), 0);
  ASSERT_EQ(script.pressed.size(), 9u);
  EXPECT_FALSE(script.pressed[1]);
  EXPECT_TRUE(script.pressed[4]) << "W holds the button down";
  EXPECT_FALSE(script.pressed[8]) << "letting go of W lets go of the button";
  EXPECT_FALSE(world.get<Input>()->key("W"));
}

// A window the player resizes keeps its size in the settings file when the run ends; one
// left at the size it opened at writes nothing.
TEST_F(DesktopRunTest, AResizedWindowKeepsItsSizeForTheNextRun) {
  if (!desktop::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run for the window path)";
  struct Resize final : Subsystem {
    int frames = 0;
    void endFrame(World&) override {
      if (++frames == 2) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 900, 500);
    }
  };
  for (const bool resized : {true, false}) {
    SCOPED_TRACE(resized ? "resized" : "left as opened");
    const auto file = tempFile(resized ? "resized.json" : "kept.json");
    std::filesystem::remove(file);
    World world;
    buildDemoScene(world);
    SettingsService::of(world).open(file);
    if (resized) world.add(std::make_unique<Resize>());
    desktop::Options o = windowRun(6);
    o.rememberSize = true;
    ASSERT_EQ(desktop::runDesktop(world, o), 0);
    if (resized) {
      const Settings kept = loadSettings(file);
      EXPECT_EQ(kept.width, 900);
      EXPECT_EQ(kept.height, 500);
    } else {
      EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
    }
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace farm::test
