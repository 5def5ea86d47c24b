#include "engine/platform/desktop.h"

#include <SDL2/SDL.h>
#include "engine/gl/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/gl/gl_collect.h"
#include "engine/gl/gl_device.h"
#include "engine/gl/gl_renderer.h"
#include "engine/platform/event_bridge.h"
#include "engine/platform/frame_pacing.h"
#include "engine/platform/screenshot.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/page.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/notice.h"
#else
#include "engine/platform/egl_offscreen.h"
#endif

namespace farm::desktop {
namespace {

RunStats gStats;

double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

gl::RenderSettings settingsFor(Quality q) {
  gl::RenderSettings s;
  switch (q) {
    case Quality::Low:
      s.shadows = false;
      // Half the 3D resolution: stretching it over the window is itself a full-window pass, so a
      // smaller scene buys less than its pixel count suggests.
      s.sceneScale = 0.5f;
      s.vertexLighting = true;
      s.detail = 0.5f;
      s.trilinear = false;
      break;
    case Quality::Default:
      // A tight shadow frustum near the camera: the shadow pass is the frame's big cost on a
      // software renderer, and the map's texels stay small where the eye looks.
      s.shadowMapSize = 1024;
      s.shadowDistance = 30;
      break;
    case Quality::High:
      s.shadowMapSize = 2048;
      s.shadowDistance = 50;
      s.softShadows = true;
      break;
  }
  return s;
}

// The renderer on the World, made on first use with the collectors of the live scene.
gl::GlRenderer* rendererFor(World& world, Quality quality) {
  gl::GlRenderer* r = world.get<gl::GlRenderer>();
  if (!r) {
    r = &world.add(std::make_unique<gl::GlRenderer>());
    gl::installCollectors(*r);
  }
  std::string error;
  if (!r->init(error)) {
    Log::error("renderer: " + error);
    return nullptr;
  }
  r->setSettings(settingsFor(quality));
  return r;
}

bool saveShot(const Options& o, unsigned fb, int w, int h) {
  const std::vector<uint8_t> px = gl::readTargetPixels(fb, w, h);
  std::string error;
  if (!writePng(*o.screenshot, w, h, px, error)) {
    Log::error(error);
    return false;
  }
  Log::info("screenshot written to " + o.screenshot->string() + " (" + std::to_string(w) + " x " + std::to_string(h) + ")");
  return true;
}

// The frames of one run, window or not: `present` swaps (and may pump events), `pump`
// returns false when the run should stop before the next frame.
struct LoopHooks {
  std::function<bool()> pump;
  std::function<void(bool)> setFullscreen;  // none offscreen
  std::function<bool()> paused;
  std::function<void(int&, int&)> drawableSize;
  std::function<void()> present;
  std::function<void()> resumed;
  std::function<void()> waitAway;  // while paused, between looks at the window
  bool limit = true;               // the 60 Hz limiter sleeps between frames
  unsigned framebuffer = 0;
};

// One run's frames, a pass at a time: the desktop calls step() in a loop, the browser once
// per animation frame.
class FrameLoop {
 public:
  FrameLoop(World& world, const Options& o, gl::GlRenderer& renderer, const LoopHooks& hooks)
      : world_(world),
        o_(o),
        renderer_(renderer),
        hooks_(hooks),
        shot_(o.screenshot.has_value()),
        shotFrame_(std::max(1LL, o.frames)),
        clock_(o.fixedDt || shot_, o.framePeriod),
        limiter_(o.framePeriod),
        started_(nowSeconds()),
        settings_(world.get<SettingsService>()),
        seenRevision_(settings_ ? settings_->revision() : 0) {
    gStats = {};
  }

  // One frame (or one look at a paused window); false when the run is over, with the exit
  // code in rc().
  bool step() {
    if (!hooks_.pump()) return finish(0);
    // Changes made while running (the settings screen, F11) apply at once; the options say
    // where the run starts, so a --quality flag holds until the player picks another.
    if (settings_ && settings_->revision() != seenRevision_) {
      seenRevision_ = settings_->revision();
      renderer_.setSettings(settingsFor(settings_->settings().quality));
      if (hooks_.setFullscreen) hooks_.setFullscreen(settings_->settings().fullscreen);
    }
    if (hooks_.paused && hooks_.paused() && !shot_) {
      // Nothing of the game advances; wake now and then to look for the window coming back.
      wasPaused_ = true;
      if (hooks_.waitAway) hooks_.waitAway();
      return true;
    }
    if (wasPaused_) {
      wasPaused_ = false;
      clock_.restart();
      limiter_.reset();
      if (hooks_.resumed) hooks_.resumed();
    }
    const double frameStart = nowSeconds();
    const double mainCpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    int w = o_.width, h = o_.height;
    hooks_.drawableSize(w, h);
    world_.screen().width = w;
    world_.screen().height = h;
    renderer_.setTarget(hooks_.framebuffer, w, h);
    world_.runFrame(clock_.nextDt(frameStart));
    ++ran_;
    const bool counted = ran_ > o_.warmupFrames;
    if (counted) {
      ++gStats.frames;
      gStats.shadowUpdates += renderer_.stats().shadowUpdates;
    }
    gStats.drawCalls = renderer_.stats().drawCalls;
    gStats.triangles = renderer_.stats().triangles;
    gStats.shadowTriangles = renderer_.stats().shadowTriangles;
    gStats.meshesDrawn = renderer_.stats().meshesDrawn;
    if (shot_ && ran_ >= shotFrame_) {
      glFinish();
      const bool ok = saveShot(o_, hooks_.framebuffer, w, h);
      gStats.busySeconds += nowSeconds() - frameStart;
      return finish(ok ? 0 : 1);
    }
    hooks_.present();
    const double frameEnd = nowSeconds();
    if (counted) {
      gStats.busySeconds += frameEnd - frameStart;
      gStats.frameSeconds.push_back(frameEnd - frameStart);
      gStats.mainCpuSeconds += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpuStart;
      gStats.processCpuSeconds += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart;
    }
    if (world_.application().quitRequested()) return finish(0);
    if (o_.maxFrames > 0 && ran_ >= o_.maxFrames) return finish(0);
    if (!o_.unlimited && hooks_.limit) sleepFor(limiter_.waitAfterFrame(frameEnd));
    return true;
  }
  int rc() const { return rc_; }

 private:
  bool finish(int rc) {
    rc_ = rc;
    gStats.seconds = nowSeconds() - started_;
    return false;
  }

  World& world_;
  const Options& o_;
  gl::GlRenderer& renderer_;
  const LoopHooks& hooks_;
  const bool shot_;
  const long long shotFrame_;
  FrameClock clock_;
  FrameLimiter limiter_;
  const double started_;
  const SettingsService* settings_;
  std::uint64_t seenRevision_;
  bool wasPaused_ = false;
  long long ran_ = 0;
  int rc_ = 0;
};

#ifdef __EMSCRIPTEN__
// What the page does besides the frames: the data folder goes to IndexedDB after each write
// of the store or the settings file, and addresses the game opened go to a new tab.
class PageDuties {
 public:
  PageDuties(World& world, bool pickDefaults) : world_(world) {
    world.application().setLaunchesOpener(false);
    const SettingsService* settings = world.get<SettingsService>();
    std::error_code ec;
    firstVisit_ = pickDefaults && settings && !settings->file().empty() && !web::device().qualityNamed &&
                  !std::filesystem::exists(settings->file(), ec);
    if (firstVisit_) revision_ = settings->revision();
    // The store writes a second after a change, from the frame loop, which stands still in
    // a hidden tab: the last second of play is written as the tab goes.
    web::onHide([this] {
      if (PrefStore* store = world_.get<PrefStore>()) store->flush();
      syncIfWritten();
    });
  }
  ~PageDuties() { web::onHide(nullptr); }
  void syncIfWritten() {
    bool changed = false;
    if (const PrefStore* store = world_.get<PrefStore>(); store && !store->file().empty())
      changed |= moved(store->flushes(), storeSeen_);
    if (const SettingsService* settings = world_.get<SettingsService>(); settings && !settings->file().empty())
      changed |= moved(settings->revision(), settingsSeen_);
    if (changed) web::syncStorage();
  }
  void afterFrame() {
    if (firstVisit_) pickDefaults();
    syncIfWritten();
    if (web::storageRefused() && !toldNoStorage_) {
      toldNoStorage_ = true;
      ui::notice(world_, "This browser keeps no progress here: playing on without saving");
    }
    const auto& opened = world_.application().openedURLs();
    for (; urls_ < opened.size(); ++urls_) web::openInNewTab(opened[urls_]);
  }

 private:
  // The file's modification time moved since the last look (a look in memory: the browser's
  // file system is a heap).
  // By the writers' own counts: a file's time in the browser's file system has whole
  // seconds, so two writes in one second would look like one.
  static bool moved(std::uint64_t now, std::uint64_t& seen) {
    if (now == seen) return false;
    seen = now;
    return true;
  }
  // The first visit, before the player has chosen anything: a touch screen goes without the
  // keys' hints, and a phone-sized screen, or one whose first seconds draw under 40 frames a
  // second, gets low quality. The typical frame is the median, so a held or hidden stretch and
  // the first frames' shader compiles do not count.
  void pickDefaults() {
    constexpr size_t kSkipped = 20, kMeasured = 60;
    const double now = nowSeconds();
    if (++frames_ > kSkipped && now - last_ < 0.25 && !web::pageHolds()) intervals_.push_back(now - last_);
    last_ = now;
    if (intervals_.size() < kMeasured) return;
    firstVisit_ = false;
    std::nth_element(intervals_.begin(), intervals_.begin() + kMeasured / 2, intervals_.end());
    const double fps = 1.0 / std::max(1e-6, intervals_[kMeasured / 2]);
    SettingsService& service = SettingsService::of(world_);
    if (service.revision() != revision_) return;  // the player chose already
    Settings s = service.settings();
    if (web::device().touch) s.keyHints = false;
    if (s.quality == Quality::Default && (web::device().small || fps < 40)) s.quality = Quality::Low;
    if (s == service.settings()) return;
    Log::info("first visit at " + std::to_string(static_cast<int>(fps)) + " frames a second: quality " + qualityName(s.quality) +
              (s.keyHints ? "" : ", no key hints"));
    service.set(s);
  }

  World& world_;
  std::uint64_t storeSeen_ = 0, settingsSeen_ = 0;
  size_t urls_ = 0;
  bool toldNoStorage_ = false;
  bool firstVisit_ = false;
  std::uint64_t revision_ = 0;
  size_t frames_ = 0;
  double last_ = 0;
  std::vector<double> intervals_;
};

#else

int runLoop(World& world, const Options& o, gl::GlRenderer& renderer, const LoopHooks& hooks) {
  FrameLoop loop(world, o, renderer, hooks);
  while (loop.step()) {
  }
  return loop.rc();
}

int runOffscreen(World& world, const Options& o) {
  std::string error;
  auto context = OffscreenContext::create(error);
  if (!context) {
    Log::error("no offscreen GL context: " + error);
    return 1;
  }
  gl::Framebuffer target;
  if (!target.ensure(o.width, o.height)) return 1;
  gl::GlRenderer* renderer = rendererFor(world, o.quality);
  if (!renderer) return 1;
  LoopHooks hooks;
  hooks.framebuffer = target.id();
  hooks.pump = [] { return true; };
  hooks.drawableSize = [&](int& w, int& h) {
    w = o.width;
    h = o.height;
  };
  hooks.present = [] { glFlush(); };
  const int rc = runLoop(world, o, *renderer, hooks);
  // GL objects go before their context; the renderer stays on the World for a next run.
  renderer->shutdown();
  return rc;
}

// 60 Hz displays (and their multiples) throttle the loop through vsync; anything else
// leaves it to the limiter, so the game runs at 60 whatever the refresh.
void chooseSwapInterval(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const bool sixties = SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0 && mode.refresh_rate % 60 == 0;
  if (!sixties || SDL_GL_SetSwapInterval(1) != 0) {
    SDL_GL_SetSwapInterval(0);
    Log::info("vsync off; the frame limiter holds 60 frames a second");
  }
}

#endif

// One window's run: what the frames need, kept together so that in the browser, where the
// frames run after runWindow returns, it can outlive the call.
struct WindowRun {
  WindowRun(World& into, const Options& options, SDL_Window* win, SDL_GLContext ctx, gl::GlRenderer& r)
      : world(into), o(options), window(win), context(ctx), renderer(r), bridge(into, win) {
    hooks.pump = [this] { return pump(); };
#ifdef __EMSCRIPTEN__
    // A tab back from the background stands still for one more look, so the loop restarts its
    // clock and the hidden stretch is no frame of the game.
    hooks.paused = [this] { return web::pageHolds() || (o.pauseWhenAway && (pause.paused() || std::exchange(away, false))); };
    hooks.limit = false;  // the animation frame paces the loop
#else
    hooks.paused = [this] { return o.pauseWhenAway && pause.paused(); };
    hooks.waitAway = [] { SDL_WaitEventTimeout(nullptr, 100); };
#endif
    hooks.setFullscreen = [this](bool full) {
      const bool now = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      if (now != full) SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    };
    hooks.drawableSize = [this](int& w, int& h) { SDL_GL_GetDrawableSize(window, &w, &h); };
    hooks.present = [this] { SDL_GL_SwapWindow(window); };
  }

  bool pump() {
#ifdef __EMSCRIPTEN__
    if (web::awaySinceLastLook()) {
      away = true;
      bridge.releaseAll();  // a key or finger let go in another tab never comes up here
    }
#endif
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            pause.focusLost();
            bridge.releaseAll();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: pause.focusGained(); break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN: pause.minimised(); break;  // a tab in the background
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: pause.restored(); break;
          default: break;
        }
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
        // Through the settings, so the choice is kept and the settings screen shows it.
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SettingsService& settings = SettingsService::of(world);
        Settings next = settings.settings();
        next.fullscreen = !full;
        settings.set(next);
        hooks.setFullscreen(!full);
      }
      if (!o.pauseWhenAway || !pause.paused()) bridge.handle(e);
    }
    return !quit;
  }

  // After the last frame: the size the player left the window at, then GL and the window.
  void end() {
    if (o.rememberSize && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      int w = o.width, h = o.height;
      SDL_GetWindowSize(window, &w, &h);
      if (w != o.width || h != o.height) {
        SettingsService& settings = SettingsService::of(world);
        Settings next = settings.settings();
        next.width = w;
        next.height = h;
        settings.set(next);
      }
    }
    renderer.shutdown();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
  }

  World& world;
  const Options o;
  SDL_Window* window;
  SDL_GLContext context;
  gl::GlRenderer& renderer;
  EventBridge bridge;
  PauseRule pause;
  bool away = false;  // the browser tab was hidden since the last frame
  bool quit = false;
  LoopHooks hooks;
};

#ifdef __EMSCRIPTEN__
// The browser calls the frames once per animation frame, after runWindow has returned. When
// the game quits, what the store holds goes to IndexedDB and the page says goodbye.
void runFrames(WindowRun& run) {
  static FrameLoop* loop = nullptr;
  static PageDuties* duties = nullptr;
  loop = new FrameLoop(run.world, run.o, run.renderer, run.hooks);
  // Benchmarks and screenshots keep the quality they were given.
  duties = new PageDuties(run.world, !run.o.unlimited && !run.o.screenshot);
  web::setProbedWorld(&run.world);
  web::runFrames(
      [] {
        const bool more = loop->step();
        duties->afterFrame();
        return more;
      },
      [&run] {
        web::setProbedWorld(nullptr);
        if (PrefStore* store = run.world.get<PrefStore>()) store->flush();
        run.end();
        if (run.o.finished) run.o.finished();
        web::syncStorage();
        web::showEnded();
      });
}
#endif

int runWindow(World& world, const Options& o) {
  // The bridge reads fingers itself; SDL's mouse copies of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // Started once and kept for the process: shutting video down unloads the GL driver,
  // and a later window would pay for loading it again.
  static const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
  if (!started) {
    Log::error(std::string("cannot start SDL video: ") + SDL_GetError());
    return 1;
  }
  if (std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "offscreen")
    Log::warning("SDL opened its offscreen video driver: nothing will be visible");
#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);  // WebGL 2
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window) {
    Log::error(std::string("cannot open a window: ") + SDL_GetError());
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    Log::error(std::string("cannot make a GL 3.3 core context: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    return 1;
  }
#ifndef __EMSCRIPTEN__
  chooseSwapInterval(window);  // the browser paces frames itself
#endif
  gl::GlRenderer* renderer = rendererFor(world, o.quality);
  if (!renderer) {
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return 1;
  }
#ifdef __EMSCRIPTEN__
  // The frames run after this returns, for as long as the page is open.
  runFrames(*new WindowRun(world, o, window, context, *renderer));
  return 0;
#else
  WindowRun run(world, o, window, context, *renderer);
  const int rc = runLoop(world, run.o, *renderer, run.hooks);
  run.end();
  return rc;
#endif
}

}  // namespace

bool displayAvailable() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

bool offscreenAvailable() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  static const bool available = [] {
    std::string error;
    return OffscreenContext::create(error) != nullptr;
  }();
  return available;
#endif
}

const RunStats& lastRunStats() { return gStats; }

// The software renderer frees and takes back megabytes of vertex and bin memory every
// frame. glibc hands the top of the heap back to the kernel as soon as 128 KiB are free,
// so each frame faulted the same pages in again: a fifth of the draw thread's time.
[[maybe_unused]] static void keepHeapPages() {
#if defined(__GLIBC__)
  static const bool once = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
  }();
  (void)once;
#endif
}

int runDesktop(World& world, const Options& o) {
#ifdef __EMSCRIPTEN__
  return runWindow(world, o);  // the page's canvas
#else
  keepHeapPages();
  const bool display = displayAvailable();
  if (!display && !o.screenshot && !o.forceOffscreen) {
    Log::error(
        "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set): run with --headless to play "
        "without a window, or --screenshot FILE --frames N to render offscreen");
    return 2;
  }
  if (o.forceOffscreen || !display) {
    if (!display) Log::info("no display: rendering offscreen through EGL");
    return runOffscreen(world, o);
  }
  return runWindow(world, o);
#endif
}

}  // namespace farm::desktop
