#include "engine/platform/desktop.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/egl_offscreen.h"
#include "engine/platform/event_bridge.h"
#include "engine/platform/frame_pacing.h"
#include "engine/platform/screenshot.h"
#include "engine/render/gl_collect.h"
#include "engine/render/gl_device.h"
#include "engine/render/gl_renderer.h"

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
  Log::info("screenshot written to " + o.screenshot->string() + " (" + std::to_string(w) + " x " +
            std::to_string(h) + ")");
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
  unsigned framebuffer = 0;
};

int runLoop(World& world, const Options& o, gl::GlRenderer& renderer, const LoopHooks& hooks) {
  const bool shot = o.screenshot.has_value();
  const long long shotFrame = std::max(1LL, o.frames);
  FrameClock clock(o.fixedDt || shot, o.framePeriod);
  FrameLimiter limiter(o.framePeriod);
  gStats = {};
  const double started = nowSeconds();
  bool wasPaused = false;
  long long ran = 0;
  // Changes made while running (the settings screen, F11) apply at once; the options say
  // where the run starts, so a --quality flag holds until the player picks another.
  const SettingsService* settings = world.get<SettingsService>();
  std::uint64_t seenRevision = settings ? settings->revision() : 0;
  while (true) {
    if (!hooks.pump()) break;
    if (settings && settings->revision() != seenRevision) {
      seenRevision = settings->revision();
      renderer.setSettings(settingsFor(settings->settings().quality));
      if (hooks.setFullscreen) hooks.setFullscreen(settings->settings().fullscreen);
    }
    if (hooks.paused && hooks.paused() && !shot) {
      // Nothing of the game advances; wake now and then to look for the window coming back.
      wasPaused = true;
      SDL_WaitEventTimeout(nullptr, 100);
      continue;
    }
    if (wasPaused) {
      wasPaused = false;
      clock.restart();
      limiter.reset();
      if (hooks.resumed) hooks.resumed();
    }
    const double frameStart = nowSeconds();
    const double mainCpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    int w = o.width, h = o.height;
    hooks.drawableSize(w, h);
    world.screen().width = w;
    world.screen().height = h;
    renderer.setTarget(hooks.framebuffer, w, h);
    world.runFrame(clock.nextDt(frameStart));
    ++ran;
    const bool counted = ran > o.warmupFrames;
    if (counted) {
      ++gStats.frames;
      gStats.shadowUpdates += renderer.stats().shadowUpdates;
    }
    gStats.drawCalls = renderer.stats().drawCalls;
    gStats.triangles = renderer.stats().triangles;
    gStats.shadowTriangles = renderer.stats().shadowTriangles;
    gStats.meshesDrawn = renderer.stats().meshesDrawn;
    if (shot && ran >= shotFrame) {
      glFinish();
      const bool ok = saveShot(o, hooks.framebuffer, w, h);
      gStats.busySeconds += nowSeconds() - frameStart;
      gStats.seconds = nowSeconds() - started;
      return ok ? 0 : 1;
    }
    hooks.present();
    const double frameEnd = nowSeconds();
    if (counted) {
      gStats.busySeconds += frameEnd - frameStart;
      gStats.frameSeconds.push_back(frameEnd - frameStart);
      gStats.mainCpuSeconds += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpuStart;
      gStats.processCpuSeconds += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart;
    }
    if (world.application().quitRequested()) break;
    if (o.maxFrames > 0 && ran >= o.maxFrames) break;
    if (!o.unlimited) sleepFor(limiter.waitAfterFrame(frameEnd));
  }
  gStats.seconds = nowSeconds() - started;
  return 0;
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
  const bool sixties = SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0 &&
                       mode.refresh_rate % 60 == 0;
  if (!sixties || SDL_GL_SetSwapInterval(1) != 0) {
    SDL_GL_SetSwapInterval(0);
    Log::info("vsync off; the frame limiter holds 60 frames a second");
  }
}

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
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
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
  chooseSwapInterval(window);
  int rc = 1;
  if (gl::GlRenderer* renderer = rendererFor(world, o.quality)) {
    EventBridge bridge(world, window);
    PauseRule pause;
    bool quit = false;
    LoopHooks hooks;
    hooks.pump = [&] {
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
            case SDL_WINDOWEVENT_MINIMIZED: pause.minimised(); break;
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
    };
    hooks.paused = [&] { return o.pauseWhenAway && pause.paused(); };
    hooks.setFullscreen = [&](bool full) {
      const bool now = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      if (now != full) SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    };
    hooks.drawableSize = [&](int& w, int& h) { SDL_GL_GetDrawableSize(window, &w, &h); };
    hooks.present = [&] { SDL_GL_SwapWindow(window); };
    rc = runLoop(world, o, *renderer, hooks);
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
    renderer->shutdown();
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  return rc;
}

}  // namespace

bool displayAvailable() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

bool offscreenAvailable() {
  static const bool available = [] {
    std::string error;
    return OffscreenContext::create(error) != nullptr;
  }();
  return available;
}

const RunStats& lastRunStats() { return gStats; }

// The software renderer frees and takes back megabytes of vertex and bin memory every
// frame. glibc hands the top of the heap back to the kernel as soon as 128 KiB are free,
// so each frame faulted the same pages in again: a fifth of the draw thread's time.
static void keepHeapPages() {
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
}

}  // namespace farm::desktop
