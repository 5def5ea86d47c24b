// The desktop backend's entry: an SDL2 window (or, with no display, an offscreen EGL
// context) that runs a World frame by frame at 60 frames a second, feeds real input into
// it and draws it with the GL renderer.
//
// runDesktop owns the window, the GL context and the loop for the length of the call; the
// World stays the caller's. It adds the GL renderer (and whatever the loop needs) to the
// World as Subsystems on first use. Sizes are window pixels; dt is seconds.
//
// Must not touch: game rules, scenes, the progress store. No SDL or GL type appears here.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/settings.h"

namespace farm {
class World;
}

namespace farm::desktop {

using farm::Quality;
using farm::qualityFromName;
using farm::qualityName;

struct Options {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  // The fixed 1/60 s frame of headless runs instead of the clock.
  bool fixedDt = false;
  // Seconds from one frame to the next: the limiter's pace, and the fixed frame's length.
  double framePeriod = 1.0 / 60.0;
  // Renders `frames` frames at the fixed frame time, writes the last as a PNG and returns.
  std::optional<std::filesystem::path> screenshot;
  long long frames = 1;
  // Stop after this many frames (0: run until the game quits or the window closes).
  long long maxFrames = 0;
  // Where the run starts; a later change of the World's SettingsService (the settings
  // screen, F11) is applied at once: quality to the renderer, fullscreen to the window.
  Quality quality = Quality::Default;
  // Draw into an offscreen EGL context even when a display is there (tests).
  bool forceOffscreen = false;
  // No frame limiter (benchmarks, screenshots run as fast as they can anyway).
  bool unlimited = false;
  // Frames left out of RunStats' timings (shader compiles and uploads of the first frames).
  long long warmupFrames = 0;
  // Stand still while minimised or after losing focus (off for tests that share a display).
  bool pauseWhenAway = true;
  // A window the player resized keeps that size in the World's settings when the run ends
  // (not when it is fullscreen then); the next run opens at it.
  bool rememberSize = false;
  std::string title = "Farm";
  // Called once the last frame has run. In a page the frames run after runDesktop has
  // returned, so what reads lastRunStats() goes here.
  std::function<void()> finished;
};

// A display SDL can open a window on (X11 or Wayland).
bool displayAvailable();
// An offscreen GL 3.3 context through EGL's surfaceless platform can be made.
bool offscreenAvailable();

// Runs frames until the game quits, the window closes, maxFrames is reached or the
// screenshot is written. Returns the process exit code: 0 on success, 1 when the window,
// context or screenshot failed (logged), 2 when there is no display and nothing offscreen
// was asked for (the message names --headless and --screenshot).
int runDesktop(World& world, const Options& options);

// What runDesktop measured, for `farm --bench render`.
struct RunStats {
  long long frames = 0;  // after the warm-up

  double seconds = 0;      // wall time of the frames, limiter included
  double busySeconds = 0;  // wall time spent in frames, limiter waits excluded
  // CPU time of the counted frames: of the loop's own thread, and of the whole process
  // (the software renderer's raster threads). Steadier than wall time on a busy machine.
  double mainCpuSeconds = 0;
  double processCpuSeconds = 0;
  long long drawCalls = 0;  // of the last frame
  long long triangles = 0;  // of the last frame, camera passes
  long long shadowTriangles = 0;
  long long shadowUpdates = 0;       // redraws of the still casters' shadow map, counted frames
  long long meshesDrawn = 0;         // of the last frame, all passes
  std::vector<double> frameSeconds;  // busy wall time of each counted frame
};
const RunStats& lastRunStats();

}  // namespace farm::desktop
