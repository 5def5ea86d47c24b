// What a run of the game is made of: the World with its services in frame order, the data
// folder, the progress store and the build's scenes. One place, so the app, the drivers and
// the play-through tests build the same game.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>

#include "app/cli/options.h"
#include "engine/core/world.h"
#include "engine/input/shortcuts.h"
#include "engine/platform/desktop.h"
#include "engine/prefs/pref_store.h"

namespace farm {
class VehicleController;
}

namespace farm::app {

// Where the game's files live: --data-dir, else the XDG data folder.
std::filesystem::path dataDirFor(const Options& o);
// The settings file: <--data-dir>/settings.json, else the XDG config folder's.
std::filesystem::path settingsFileFor(const Options& o);

// The game's asset kinds and services, in frame order, on a fresh World, with `store` as
// its progress store, the key shortcuts of controlShortcuts(), and the settings (in memory
// until GameSetup opens their file) applied to the mixer each frame they change. GameSetup,
// the play-through tests and the drivers share it.
PrefStore& installGame(World& w, std::unique_ptr<PrefStore> store);

class GameSetup {
 public:
  GameSetup();
  ~GameSetup();
  // Registers every class, makes the World and its services, opens the store and the build.
  // False (with the reason on err) when the build cannot be read.
  bool open(const Options& o, std::ostream& err);
  World& world() { return *world_; }

 private:
  std::unique_ptr<SceneSource> scenes_;
  std::unique_ptr<World> world_;
};

// The ad networks of the run: the desktop's, or with --platform android the simulated
// phone's with the --ads plan; and the build's ad ids (ads.json beside the scenes folder).
void installAdNetworks(World& w, const Options& o, const std::filesystem::path& build);

// Keys and gamepad buttons that press the on-screen controls (through pointer events);
// installGame puts them on the World, so every source of keys presses the same controls.
std::vector<Shortcut> controlShortcuts();

// The templates folder of the run's build (beside its scenes unless the build names another).
std::filesystem::path templatesDirFor(const Options& o);

// A vehicle template alone on a test ground (the proving ground, the coast tests): placed at
// `position` facing +z with its control-panel wiring cut, since there is no panel, so its own
// controller and standard input drive it. Registers the asset kinds its parts need. nullptr,
// with every error logged, when it cannot be placed.
VehicleController* placeBareVehicle(World& w, const std::filesystem::path& templates, std::string_view name, Vec3 position);

// Registers the classes of every module with the reflection table (once per process).
void registerAllTypes();

// farm --check-scenes: prints each error and the count; 0 when every scene is fine.
int checkScenes(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace farm::app
