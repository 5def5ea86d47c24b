#include "app/cli/runner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "ads/adstest.h"
#include "app/cli/bench.h"
#include "app/cli/setup.h"
#include "bench/proving_ground.h"
#include "bench/render_scene.h"
#include "drivers/autoplay.h"
#include "drivers/frontend_driver.h"
#include "drivers/novice.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input_script.h"
#include "engine/platform/desktop.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/settings.h"
#include "engine/ui/script_player.h"

namespace farm::app {
namespace {

// Headless frames get this fixed step rather than measured time, so 600 frames are 10 s of play
// however fast they compute.
constexpr double kHeadlessFrame = 1.0 / 60.0;

// The first scene: --scene (index or name), --level (index + 3), else build index 0 (the
// main menu of the game's own build).
int firstScene(const Options& o, const SceneSource& scenes, std::ostream& err) {
  // --level wins when both flags are given; level 4 is build index 7.
  if (o.level) return *o.level + 3;
  if (o.scene) {
    char* end = nullptr;
    const long long n = std::strtoll(o.scene->c_str(), &end, 10);
    // Only a string that is a number to its last character counts as an index: "12" gives 12,
    // while "12a" is looked up as a name.
    if (end && *end == '\0') return static_cast<int>(n);
    const int i = scenes.indexOf(*o.scene);
    if (i < 0) err << "farm: no scene named \"" << *o.scene << "\" in the build\n";
    return i;
  }
  return 0;
}

// A row of the --autoplay table.
std::string tableRow(const drivers::LevelOutcome& r) {
  char row[96];
  std::snprintf(row, sizeof row, "%-6d %-10s %.1f s", r.level,
                r.completed() ? "completed" : ("result " + std::to_string(r.result)).c_str(), r.seconds);
  return row + (r.error.empty() ? "" : "  (" + r.error + ")");
}

// --autoplay: the built-in drivers play --level K directly, or, without it, the whole game
// from the main menu through its buttons, with the store as it is and the platform's code
// paths (their fingers press on every platform).
int runAutoplay(const Options& o, std::ostream& out, std::ostream& err) {
  Log::setPrintEvents(o.logEvents);
  GameSetup game;
  if (!game.open(o, err)) return 1;
  World& world = game.world();
  int code = 0;
  if (o.level) {
    std::unique_ptr<drivers::LevelDriver> driver =
        o.novice ? drivers::noviceFor(*o.level, *o.novice) : drivers::driverFor(*o.level);
    if (!driver) {
      err << "farm: level " << *o.level << " has no driver\n";
      code = 1;
    } else {
      const drivers::LevelOutcome r = drivers::playLevel(world, *o.level, driver.get(), o.frames.value_or(-1));
      if (!r.completed()) code = 1;
      out << drivers::describe(r) << "\n";
    }
  } else {
    drivers::FrontEndDriver player;
    if (o.novice) player.driverOf = [seed = *o.novice](int level) { return drivers::noviceFor(level, seed); };
    const auto started = std::chrono::steady_clock::now();
    const drivers::FrontEndRun run = player.run(world, o.frames.value_or(-1));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out << "level  result     time\n";
    double played = 0;
    for (const drivers::LevelOutcome& r : run.levels) {
      out << tableRow(r) << "\n";
      played += r.seconds;
    }
    char total[128];
    std::snprintf(total, sizeof total, "total: %zu levels, %.1f s of play in %.2f s of wall clock", run.levels.size(), played,
                  wall);
    out << total << "\n";
    if (!run.error.empty()) err << "farm: autoplay stopped: " << run.error << "\n";
    if (run.levels.empty() && run.error.empty()) err << "farm: autoplay found no open level to play\n";
    if (!run.ok() || run.levels.empty()) code = 1;
  }
  if (PrefStore* prefs = world.get<PrefStore>()) {
    prefs->flush();
    if (o.dumpPrefs) out << prefs->toJson() << "\n";
  }
  return code;
}

// The window's start from the flags, else the settings.
desktop::Options desktopOptions(const Options& o, const Settings& settings) {
  desktop::Options d;
  d.width = o.width;
  d.height = o.height;
  d.fullscreen = o.fullscreen || settings.fullscreen;
  d.fixedDt = o.fixedDt || o.screenshot.has_value();
  if (o.autoplay && o.novice) {
    // The novice plays at the phone's rate in a window too.
    d.fixedDt = true;
    d.framePeriod = drivers::Novice::kFrame;
  }
  d.screenshot = o.screenshot;
  if (o.screenshot) d.frames = o.frames.value_or(1);
  else d.maxFrames = o.frames.value_or(0);
  if (!o.quality || !qualityFromName(*o.quality, d.quality)) d.quality = settings.quality;
  return d;
}

}  // namespace

int run(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.help) {
    out << helpText();
    return 0;
  }
  if (o.version) {
    out << versionText() << "\n";
    return 0;
  }
  if (auto missing = unavailableFlagsUsed(o); !missing.empty()) {
    err << "farm: " << missing.front() << " is not available in this build yet\n";
    return 2;
  }
  if (o.checkScenes) return checkScenes(o, out, err);
  if (o.provingGround) {
    registerAllTypes();
    const std::filesystem::path templates = templatesDirFor(o);
    return runProvingGround(out, [&](World& w, Vec3 at) { return placeBareVehicle(w, templates, "tractor_red", at); });
  }
  // With --scene or --level the render bench draws that scene; else its built-in one.
  if (o.bench == "render" && !o.scene && !o.level)
    return desktop::runRenderBench(desktopOptions(o, loadSettings(settingsFileFor(o))), o.frames.value_or(600), out);
  if (o.bench == "physics") return benchPhysics(o.frames.value_or(3000), out);
  if (o.bench == "frame") return benchFrame(o, out, err);
  if (o.bench == "levels") return benchLevels(o, out, err);
  if (o.autoplay && o.headless) return runAutoplay(o, out, err);

  Log::setPrintEvents(o.logEvents);
  std::optional<InputScript> script;
  if (o.input) {
    std::string error;
    script = loadInputScript(o.input->string(), error);
    if (!script) {
      err << "farm: " << o.input->string() << ": " << error << "\n";
      return 2;
    }
  }
  if (!o.headless && !o.screenshot && !o.bench && !desktop::displayAvailable()) {
    err << "farm: no display to open a window on; use --headless to run without one, or "
           "--screenshot FILE to render offscreen\n";
    return 2;
  }

#ifdef __EMSCRIPTEN__
  // In a page the frames run after this returns: the game lives as long as the page.
  GameSetup& game = *new GameSetup;
#else
  GameSetup game;
#endif
  if (!game.open(o, err)) return 1;
  World& world = game.world();
  if (o.autoplay)
    world.add(std::make_unique<drivers::DriverPlayer>(o.novice ? drivers::noviceFor(*o.level, *o.novice)
                                                               : drivers::driverFor(*o.level)));
  ui::ScriptPlayer* player = script ? &world.add(std::make_unique<ui::ScriptPlayer>(std::move(*script))) : nullptr;

  int code = 0;
  const long long frames = o.frames.value_or(-1);
  if (frames != 0) {
    const int first = firstScene(o, *world.sceneSource(), err);
    if (first < 0 || !world.loadSceneNow(first)) {
      err << "farm: scene " << (o.scene ? *o.scene : std::to_string(first)) << " did not load\n";
      code = 1;
    } else {
      // A scene other than the main menu, started directly, gets the facade the menu would
      // have left behind (before any of its behaviours starts).
      if (!game::adstest::Instance()) game::createAdFacade(world);
      if (o.bench == "render") {
        code =
            desktop::runRenderBench(world, desktopOptions(o, SettingsService::of(world).settings()), o.frames.value_or(600), out);
      } else if (o.headless) {
        for (long long f = 0; frames < 0 || f < frames; ++f) {
          world.runFrame(kHeadlessFrame);
          if (world.application().quitRequested()) break;
        }
      } else {
        const Settings& settings = SettingsService::of(world).settings();
        desktop::Options d = desktopOptions(o, settings);
        // A played window opens at the size the player last left it, unless --size says.
        if (!o.screenshot) {
          d.rememberSize = true;
          if (!o.sizeGiven) {
            d.width = settings.width;
            d.height = settings.height;
          }
        }
        code = desktop::runDesktop(world, d);
      }
    }
  }
  if (player && player->failed()) {
    err << "farm: " << player->failure() << "\n";
    code = 1;
  }
  if (PrefStore* prefs = world.get<PrefStore>()) {
    prefs->flush();
    if (o.dumpPrefs) out << prefs->toJson() << "\n";
  }
  return code;
}

}  // namespace farm::app
