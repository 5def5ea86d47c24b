// A full-screen ad over the game: the world stands still under it as a phone's paused game
// does, held pointers cancel, and only the overlay takes presses.
#include <gtest/gtest.h>

#include "engine/adnet/adnet.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/ui/script_player.h"
#include "ui/ui_builders.h"

namespace farm {
namespace {

// Puts a simulated full-screen ad or banner over a small game world and checks what keeps running
// beneath it. Ticker counts the engine's callbacks, its own delayed calls and the ticks of a
// routine, so that two snapshots of its counters show whether the world moved between them.
// Covered sets up the world, the networks, a Ticker and a button in the middle of the screen. The
// tests then load an ad, run frames until its latency has passed, show it, and compare the state
// before, during and after.
class Ticker : public Behaviour {
 public:
  int updates = 0, steps = 0, lates = 0, guis = 0, pings = 0, routineTicks = 0;
  void start() override {
    // The delayed call is made by name, so it depends on the "ping" method being registered, which
    // Covered does before it creates a Ticker.
    invoke("ping", 0.1f);
    startRoutine(count());
  }
  void update() override { ++updates; }
  void physicsStep() override { ++steps; }
  void lateUpdate() override { ++lates; }
  void gui() override { ++guis; }
  void ping() {
    ++pings;
    invoke("ping", 0.1f);
  }
  Routine count() {
    // The loop has no end of its own; the wait at its foot hands control back once per tick, so
    // without it the first tick would hang the program.
    for (;;) {
      ++routineTicks;
      co_await NextFrame{};
    }
  }
  // The order fixes the number in a failure message: "counter 4" is pings.
  std::vector<int> all() const { return {updates, steps, lates, guis, pings, routineTicks}; }
};

struct Covered {
  test::UiWorld u{800, 480, PlatformCode::Android};
  adnet::AdNetworks* nets = nullptr;
  Ticker* ticker = nullptr;
  ui::Button* held = nullptr;
  int clicks = 0;
  Covered() {
    // A static local is initialised once per process, so a second Covered in the same run does not
    // register the type again.
    static const bool once = [] {
      Registry::instance().add<Ticker, Behaviour>("AdTicker").method("ping", &Ticker::ping);
      return true;
    }();
    (void)once;
    adnet::Plan plan;
    plan.latency = 2;
    // With 0 the ad does not close by itself, so it stays up through the 30 covered frames until
    // the test taps Close.
    plan.autoclose = 0;
    nets = &adnet::AdNetworks::simulate(u.world, plan);
    ticker = &u.world.createObject("Ticker").addComponent<Ticker>();
    GameObject& canvas = u.canvas();
    held = &u.button(canvas, "Pedal", {0.5f, 0.5f}, {0, 0}, {200, 200});
    // The listener keeps a pointer to this object, so a Covered must stay where it was built and
    // not be copied or moved.
    held->addListener([this] { ++clicks; });
  }
};

TEST(AdOverlay, TheWorldStandsStillWhileItShowsAndHeldPointersCancel) {
  Covered c;
  World& w = c.u.world;
  auto ad = c.nets->admob().createInterstitial("unit");
  ad->loadAd({});
  c.u.frame(4);
  ASSERT_TRUE(ad->isLoaded());
  c.u.input->injectTouch(3, TouchPhase::Began, c.u.centre(c.held->gameObject()));
  c.u.frame(2);
  ASSERT_TRUE(c.held->pressed());

  Log::Capture log;
  ad->show();
  EXPECT_FALSE(c.nets->showing()) << "the ad comes up at the start of the next frame, not inside show()";
  c.u.frame();
  ASSERT_TRUE(c.nets->showing());
  EXPECT_TRUE(w.suspended());
  EXPECT_FALSE(c.held->pressed()) << "the held finger gave up when the ad came up";
  // Taken after the frame in which the ad came up, so whatever ran earlier is already in the
  // counts and the next 30 frames must add nothing.
  const std::vector<int> before = c.ticker->all();
  const double clock = w.time().time(), unscaled = w.time().unscaledTime();
  const float sinceLoad = w.time().timeSinceLevelLoad();
  c.u.frame(30);
  EXPECT_EQ(c.ticker->all(), before) << "updates, steps, late updates, gui, delayed calls and routines all wait";
  EXPECT_EQ(w.time().time(), clock);
  EXPECT_EQ(w.time().unscaledTime(), unscaled);
  EXPECT_EQ(w.time().timeSinceLevelLoad(), sinceLoad);
  // A press now lands on the overlay, whatever is under it.
  GameObject* hit = ui::EventSystem::raycast(w, c.u.centre(c.held->gameObject()));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->transform().root().gameObject().name(), "AdOverlay");
  c.u.input->injectTouch(3, TouchPhase::Ended, c.u.centre(c.held->gameObject()));
  c.u.frame();
  EXPECT_EQ(c.clicks, 0) << "a finger lifted after the cancel is no click";

  std::string error;
  ASSERT_TRUE(ui::tap(w, "AdOverlay/Close", &error)) << error;
  c.u.frame(3);
  EXPECT_FALSE(c.nets->showing());
  EXPECT_FALSE(w.suspended());
  // The run must be long enough for the slowest counter, ping, whose calls are 0.1 seconds apart.
  c.u.frame(10);
  const std::vector<int> after = c.ticker->all();
  for (size_t i = 0; i < after.size(); ++i) EXPECT_GT(after[i], before[i]) << "counter " << i << " runs again";
  EXPECT_GT(w.time().time(), clock);
  // The whole list is compared, so a second suspend or resume would fail as well as a lost one.
  EXPECT_EQ(log.eventsOf("world"), (std::vector<std::string>{"world suspended", "world resumed"}));
}

TEST(AdOverlay, TheBannerIsAStripInTheTopLeftCornerThatTakesNoPointer) {
  Covered c;
  auto banner = c.nets->admob().createBanner("unit", adnet::AdSize::Banner, adnet::AdPosition::TopLeft);
  banner->loadAd({});
  banner->show();
  EXPECT_EQ(c.nets->bannersShown(), 0) << "nothing to show before it has loaded";
  // The show() made before the load still counts: the banner appears once the load answers, with
  // no second call.
  c.u.frame(3);
  ASSERT_EQ(c.nets->bannersShown(), 1);
  GameObject* strip = c.u.world.findByPath("AdBanners/Banner");
  ASSERT_NE(strip, nullptr);
  const Rect r = strip->getComponent<ui::RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(r.x, 0);
  // The y axis runs upwards, so a strip 50 high at the top of a 480 screen has its lower edge at
  // 430 and 430 + 50 = 480.
  EXPECT_FLOAT_EQ(r.y + r.height, 480);
  EXPECT_FLOAT_EQ(r.width, 320);
  EXPECT_FLOAT_EQ(r.height, 50);
  EXPECT_EQ(ui::EventSystem::raycast(c.u.world, r.center()), nullptr);
  EXPECT_FALSE(c.u.world.suspended());
  banner->hide();
  EXPECT_EQ(c.nets->bannersShown(), 0);
  // Hiding keeps the loaded ad, so it is back at once without a new load or a frame.
  banner->show();
  EXPECT_EQ(c.nets->bannersShown(), 1);
  banner->destroy();
  c.u.frame();
  EXPECT_EQ(c.nets->bannersShown(), 0);
  EXPECT_EQ(c.u.world.findByPath("AdBanners/Banner"), nullptr);
}

}  // namespace
}  // namespace farm
