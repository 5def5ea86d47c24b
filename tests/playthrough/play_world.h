// The game's own build (assets/scenes/build.json) loaded headless as the app runs it, on
// the phone's code paths unless told otherwise, with an in-memory progress store. The ad
// networks are the desktop's unless a plan makes them the simulated phone's.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ads/adstest.h"
#include "app/cli/setup.h"
#include "drivers/autoplay.h"
#include "engine/adnet/adnet.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/cameras/cameras.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/gui.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/ui.h"
#include "level/game_controller.h"
#include "support/fixtures.h"

namespace farm::test {

struct PlayWorld {
  Log::Capture log;
  World world;
  PrefStore* store = nullptr;
  std::unique_ptr<SceneFiles> scenes;

  explicit PlayWorld(std::optional<int> myCar = std::nullopt, PlatformCode platform = PlatformCode::Android,
                     std::optional<adnet::Plan> ads = std::nullopt) {
    registerAllTypes();
    Log::setQuiet(true);
    world.screen() = {1280, 720};
    world.application().setPlatform(platform);
    store = &app::installGame(world, PrefStore::openInMemory());
    if (ads) adnet::AdNetworks::simulate(world, *ads);
    if (myCar) store->setInt("myCar", *myCar);
    std::string error;
    auto build = BuildOrder::load(std::string(FARM_SOURCE_DIR) + "/assets/scenes/build.json", error);
    if (!build) throw std::runtime_error(error);
    scenes = std::make_unique<SceneFiles>(std::move(*build));
    world.setSceneSource(scenes.get());
    game::createAdFacade(world);
  }
  ~PlayWorld() { Log::setQuiet(false); }

  GameObject& at(const std::string& path) const {
    GameObject* o = world.findByPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  int plays(std::string_view clip) const {
    int n = 0;
    for (const PlayRecord& r : Audio::of(const_cast<World&>(world)).plays()) n += r.clip == clip;
    return n;
  }
  std::vector<std::string> faults() const { return log.eventsOf("fault"); }

  // Runs the loaded level until it has started (its objective read), stepping `driver`
  // before each frame if given; false if it has not within `seconds`. The first frame
  // always runs: until then the level flags are the last level's.
  bool runUntilStarted(double seconds, drivers::LevelDriver* driver = nullptr) {
    const long long frames = static_cast<long long>(seconds * 60);
    for (long long f = 0; f < frames && (f == 0 || !game::GameController::isstarted); ++f) {
      if (driver) driver->step(world);
      world.runFrame(kFrame);
    }
    return game::GameController::isstarted;
  }
};

// The camera that ends on top of the picture: the enabled one of the highest depth.
inline Camera* shownCamera(World& w) {
  Camera* top = nullptr;
  for (Camera* c : RenderWorld::of(w).camerasInDrawOrder())
    if (c->isActiveAndEnabled()) top = c;
  return top;
}

// What the enabled follow camera of `main` ("Main Camera") follows, or null.
inline Transform* followed(GameObject& main) {
  Transform* t = nullptr;
  for (auto* f : main.getComponents<VehicleCameraController>())
    if (f->enabled()) t = f->target.get();
  for (auto* f : main.getComponents<SmoothFollowCamera>())
    if (f->enabled()) t = f->target.get();
  return t;
}

// Whether `t` is `root`'s transform or one of its descendants'.
inline bool partOf(const Transform& t, const GameObject& root) {
  for (const Transform* p = &t; p; p = p->parent())
    if (&p->gameObject() == &root) return true;
  return false;
}

}  // namespace farm::test
