#include "app/cli/setup.h"

#include <cstdlib>
#include <ostream>

#include "ads/adstest.h"
#include "engine/anim/animation.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/cameras/cameras.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/register.h"
#include "engine/physics/physics.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/gui.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/ui.h"
#include "engine/vehicles/vehicles.h"
#include "level/register.h"
#include "missions/load_animal.h"
#include "missions/play_level.h"
#include "missions/route_without_trailer.h"
#include "missions/trailer_parking.h"
#include "missions/way_point_change.h"
#include "vehicle/register.h"

namespace farm::app {
namespace {

// Asset kinds every World of the game has (loading and checking scenes alike).
void installResources(World& world) {
  ui::registerUiResources(world.resources());
  registerRenderResources(world.resources());
  registerAssetResources(world.resources());
}

// Build files named relative to the working folder, else to the source tree the game was
// built from, so `farm` runs from anywhere in a checkout.
std::filesystem::path resolveBuild(const Options& o) {
  if (o.build.is_absolute() || std::filesystem::exists(o.build)) return o.build;
#ifdef FARM_ASSET_ROOT
  const std::filesystem::path fromRoot = std::filesystem::path(FARM_ASSET_ROOT) / o.build;
  if (!o.buildGiven && std::filesystem::exists(fromRoot)) return fromRoot;
#endif
  return o.build;
}

}  // namespace

std::vector<desktop::Shortcut> controlShortcuts() {
  // The first path active in the scene takes the press; scenes without a control panel
  // simply get none.
  return {
      {"W", {"Up", "W"}, {"RightTrigger"}, {"Canvas/Controls/Race"}},
      {"S", {"Down", "S"}, {"LeftTrigger"}, {"Canvas/Controls/Reverse"}},
      {"Space", {"Space"}, {"A"}, {"Canvas/Controls/HandBrake"}},
      {"C", {"C"}, {"Y"}, {"Canvas/Controls/Camera"}},
      {"V", {"V"}, {"X"}, {"Canvas/Controls/View"}},
      {"L", {"L"}, {"B"}, {"Canvas/Controls/Lights"}},
      {"P", {"P", "Escape"}, {"Start"}, {"Canvas/Controls/Pause", "Canvas/PauseButton", "Canvas/Hud/PauseButton"}},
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
  game::registerLoadAnimalTypes(r);
}

std::filesystem::path dataDirFor(const Options& o) { return o.dataDir ? *o.dataDir : defaultDataDir(); }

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
  w.setSceneSource(scenes_.get());
  return true;
}

PrefStore& installGame(World& w, std::unique_ptr<PrefStore> store) {
  installResources(w);
  // Frame order of the services: input and pointer events first, then physics, sound,
  // what is drawn, and the store (which flushes at the end of the frame).
  ui::installUi(w);
  Physics::of(w);
  Audio::of(w);
  Animations::of(w);
  RenderWorld::of(w);
  Gui::of(w);
  return w.add(std::move(store));
}

int checkScenes(const Options& o, std::ostream& out, std::ostream& err) {
  registerAllTypes();
  (void)err;
  return runCheckScenes(resolveBuild(o), out, installResources);
}

}  // namespace farm::app
