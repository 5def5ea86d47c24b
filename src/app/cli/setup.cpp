#include "app/cli/setup.h"

#include <cstdlib>
#include <ostream>

#include "ads/adstest.h"
#include "engine/adnet/adnet.h"
#include "engine/anim/animation.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/cameras/cameras.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/register.h"
#include "engine/physics/physics.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/settings.h"
#include "engine/render/gui.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/key_shortcuts.h"
#include "engine/ui/ui.h"
#include "engine/vehicles/vehicles.h"
#include "frontend/help.h"
#include "frontend/register.h"
#include "level/game_controller.h"
#include "level/register.h"
#include "level/store_notices.h"
#include "missions/car_load.h"
#include "missions/excavator.h"
#include "missions/forklift.h"
#include "missions/harvest.h"
#include "missions/load_animal.h"
#include "missions/play_level.h"
#include "missions/plough.h"
#include "missions/route_without_trailer.h"
#include "missions/silage.h"
#include "missions/trailer_parking.h"
#include "missions/way_point_change.h"
#include "traffic/register.h"
#include "vehicle/register.h"

namespace farm::app {
namespace {

// The sound side of the settings: the mixer's master volume follows them from the first
// frame on (the window and the renderer apply theirs in the desktop loop).
class SettingsApplier final : public Subsystem {
 public:
  void beginFrame(World& w) override {
    const SettingsService& s = SettingsService::of(w);
    if (applied_ && seen_ == s.revision()) return;
    applied_ = true;
    seen_ = s.revision();
    Audio::of(w).setMasterVolume(s.settings().masterVolume);
  }

 private:
  bool applied_ = false;
  std::uint64_t seen_ = 0;
};

// Asset kinds every World of the game has (loading and checking scenes alike).
void installResources(World& world) {
  ui::registerUiResources(world.resources());
  registerRenderResources(world.resources());
  registerAssetResources(world.resources());
}

// The installed game's data folder: <prefix>/share/farm beside <prefix>/bin/farm.
std::filesystem::path installedDataDir() {
#ifdef FARM_INSTALL_DATADIR
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path data(FARM_INSTALL_DATADIR);
  return (data.is_absolute() ? data : exe.parent_path().parent_path() / data) / "farm";
#else
  return {};
#endif
}

// Build files named relative to the working folder, else to the installed data folder, else
// to the source tree the game was built from, so `farm` runs from anywhere, installed or in
// a checkout. A build given by flag is taken as named.
std::filesystem::path resolveBuild(const Options& o) {
  if (o.build.is_absolute() || std::filesystem::exists(o.build) || o.buildGiven) return o.build;
  if (const auto installed = installedDataDir(); !installed.empty() && std::filesystem::exists(installed / o.build))
    return installed / o.build;
#ifdef FARM_ASSET_ROOT
  std::filesystem::path fromRoot = std::filesystem::path(FARM_ASSET_ROOT) / o.build;
  if (std::filesystem::exists(fromRoot)) return fromRoot;
#endif
  return o.build;
}

}  // namespace

void installAdNetworks(World& w, const Options& o, const std::filesystem::path& build) {
  // The ids are a setting of the build, beside its scenes: assets/ads.json.
  const std::filesystem::path ids = build.parent_path().parent_path() / "ads.json";
  game::AdSettings settings;
  std::string error;
  if (std::filesystem::exists(ids) && !game::loadAdSettings(ids.string(), settings, error))
    Log::warning(error + "; the ad networks get empty ids");
  game::setBuildAdSettings(settings);
  if (o.platform != "android") {
    adnet::AdNetworks::of(w);
    return;
  }
  adnet::Plan plan = o.ads.value_or(adnet::Plan{});
  // Headless nobody is there to press close; a window waits for the player.
  if (!plan.autoclose) plan.autoclose = o.headless ? 90 : 0;
  adnet::AdNetworks::simulate(w, plan);
}

std::vector<Shortcut> controlShortcuts() {
  // The first path shown in the scene that takes the press gets it; scenes without a
  // control panel simply get none.
  return {
      {"W", {"Up", "W"}, {"RightTrigger"}, {"Canvas/Controls/Race"}},
      {"S", {"Down", "S"}, {"LeftTrigger"}, {"Canvas/Controls/Reverse"}},
      {"Space", {"Space"}, {"A"}, {"Canvas/Controls/HandBrake"}},
      {"C", {"C"}, {"Y"}, {"Canvas/Controls/Camera"}},
      {"V", {"V"}, {"X"}, {"Canvas/Controls/View"}},
      {"L", {"L"}, {"B"}, {"Canvas/Controls/LightButton"}},
      // Paused, the pause button takes no press and the dialog's resume does.
      {"P",
       {"P", "Escape"},
       {"Start"},
       {"Canvas/Controls/Pause", "Canvas/PauseButton", "Canvas/Hud/PauseButton", "Canvas/PauseDialog/Resume"}},
      // The back key closes the settings panel (the pad's B and Back are the back key), and
      // closing it is all it does: the press is the panel's, not the menu's back-key rule.
      {"Esc", {"Escape"}, {}, {"Canvas/Settings/Panel/Frame/Close"}},
      // The excavator's drag bars, and the pedals of the dumper it loads.
      {"Q/E", {"Q"}, {"LeftShoulder"}, {"Canvas/Controls/Excavator/Body"}, 0},
      {"", {"E"}, {"RightShoulder"}, {"Canvas/Controls/Excavator/Body"}, 1},
      {"R/F", {"R"}, {"Y"}, {"Canvas/Controls/Excavator/Boom"}, 0},
      {"", {"F"}, {"A"}, {"Canvas/Controls/Excavator/Boom"}, 1},
      {"T/G", {"T"}, {"X"}, {"Canvas/Controls/Excavator/Arm"}, 0},
      {"", {"G"}, {"B"}, {"Canvas/Controls/Excavator/Arm"}, 1},
      {"Y/H", {"Y"}, {"DpadUp"}, {"Canvas/Controls/Excavator/Bucket"}, 0},
      {"", {"H"}, {"DpadDown"}, {"Canvas/Controls/Excavator/Bucket"}, 1},
      {"W/S", {"Up", "W"}, {"RightTrigger"}, {"Canvas/Controls/Excavator/Throttle"}, 1},
      {"", {"Down", "S"}, {"LeftTrigger"}, {"Canvas/Controls/Excavator/Throttle"}, 0},
      {"W", {"Up", "W"}, {"RightTrigger"}, {"Canvas/Controls/Dumper/Race"}},
      {"S", {"Down", "S"}, {"LeftTrigger"}, {"Canvas/Controls/Dumper/Reverse"}},
      {"Space", {"Space"}, {"A"}, {"Canvas/Controls/Dumper/HandBrake"}},
      // The forklift's lift buttons, held like the pedals.
      {"R", {"R"}, {"DpadUp"}, {"Canvas/Controls/Forklift/LiftUp"}},
      {"F", {"F"}, {"DpadDown"}, {"Canvas/Controls/Forklift/LiftDown"}},
      // Its fork spread, held: open or close while down, hold the spread when let go.
      {"Q", {"Q"}, {"DpadLeft"}, {"Canvas/Controls/Forklift/ForksOpen"}},
      {"E", {"E"}, {"DpadRight"}, {"Canvas/Controls/Forklift/ForksClose"}},
  };
}

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::instance();
  registerCoreTypes(r);
  ui::registerUiTypes(r);
  registerRenderTypes(r);
  registerAudioTypes(r);
  registerPhysicsTypes(r);
  registerVehicleTypes(r);
  registerCameraTypes(r);
  registerAnimationTypes(r);
  game::registerAdsTypes(r);
  game::registerLevelTypes(r);
  game::registerVehicleGameTypes(r);
  game::registerRouteTypes(r);
  game::registerParkingTypes(r);
  game::registerRouteWithoutTrailerTypes(r);
  game::registerPlayLevelTypes(r);
  game::registerFrontendTypes(r);
  game::registerExcavatorTypes(r);
  game::registerHelpTypes(r);
  game::registerTrafficTypes(r);
  game::registerPloughTypes(r);
  game::registerHarvestTypes(r);
  game::registerForkliftTypes(r);
  game::registerCarLoadTypes(r);
  game::registerSilageTypes(r);
  game::registerLoadAnimalTypes(r);
}

std::filesystem::path dataDirFor(const Options& o) { return o.dataDir ? *o.dataDir : defaultDataDir(); }

std::filesystem::path settingsFileFor(const Options& o) {
  return o.dataDir ? *o.dataDir / "settings.json" : defaultSettingsFile();
}

GameSetup::GameSetup() = default;
GameSetup::~GameSetup() {
  world_.reset();  // objects first: they may talk to the scene source while going
  scenes_.reset();
}

bool GameSetup::open(const Options& o, std::ostream& err) {
  registerAllTypes();
  std::string error;
  auto build = BuildOrder::load(resolveBuild(o), error);
  if (!build) {
    err << "farm: " << error << "\n";
    return false;
  }
  scenes_ = std::make_unique<SceneFiles>(std::move(*build));
  world_ = std::make_unique<World>();
  World& w = *world_;
  w.screen() = {o.width, o.height};
  w.application().setPlatform(o.platform == "android" ? PlatformCode::Android : PlatformCode::DesktopEditor);
  w.application().setLaunchesOpener(!o.headless);
  installGame(w, PrefStore::open(prefsFile(dataDirFor(o))));
  SettingsService::of(w).open(settingsFileFor(o));
  installAdNetworks(w, o, resolveBuild(o));
  w.setSceneSource(scenes_.get());
  return true;
}

PrefStore& installGame(World& w, std::unique_ptr<PrefStore> store) {
  installResources(w);
  // Frame order of the services: input and pointer events first, then physics, sound,
  // what is drawn, and the store (which flushes at the end of the frame).
  ui::installUi(w);
  ui::KeyShortcuts::install(w, controlShortcuts());
  w.add(std::make_unique<game::LevelFlagsAtLoad>());
  Physics::of(w);
  SettingsService::of(w);
  w.add(std::make_unique<SettingsApplier>());
  Audio::of(w);
  Animations::of(w);
  RenderWorld::of(w);
  Gui::of(w);
  w.add(std::make_unique<game::StoreNotices>());
  return w.add(std::move(store));
}

std::filesystem::path templatesDirFor(const Options& o) {
  const std::filesystem::path build = resolveBuild(o);
  std::string error;
  if (auto order = BuildOrder::load(build, error)) return order->templatesDir();
  return build.parent_path().parent_path() / "templates";
}

VehicleController* placeBareVehicle(World& w, const std::filesystem::path& templates, std::string_view name, Vec3 position) {
  installResources(w);
  // No panel to wire: the Drive component's buttons are cut, as the shop's models have them.
  const std::string placed =
      R"({"objects": [{"template": ")" + std::string(name) + R"(", "position": [)" + std::to_string(position.x) + ", " +
      std::to_string(position.y) + ", " + std::to_string(position.z) +
      R"(], "overrides": {".": {"components": {"Drive": {"enabled": false, "controls": {"Race": null, "Reverse": null, "handBrake": null, "camButton": null}}}}}}]})";
  SceneLoadOptions options;
  options.templatesDir = templates;
  const SceneLoadResult r = loadSceneText(w, placed, "bare " + std::string(name), options);
  for (const std::string& e : r.errors) Log::error(e);
  if (!r.ok || r.roots.empty()) return nullptr;
  return r.roots.front()->getComponent<VehicleController>();
}

int checkScenes(const Options& o, std::ostream& out, std::ostream& err) {
  registerAllTypes();
  (void)err;
  return runCheckScenes(resolveBuild(o), out, installResources);
}

}  // namespace farm::app
