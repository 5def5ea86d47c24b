// The vehicle test yard (tests/scenes/yard, build index 3: a mission slot, so the level
// controller, its timer and the level flags run) loaded headless with the game's services,
// an in-memory store holding the chosen vehicle, and the touch path for the pedals.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ads/adstest.h"
#include "app/cli/setup.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/gui.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/script_player.h"
#include "engine/ui/ui.h"
#include "level/game_controller.h"
#include "support/fixtures.h"

namespace farm::test {

// Loads the yard scene without a window and gives tests short calls to step it, work its pedals
// and count what it logged or played. The constructor's order matters: types are registered and
// the chosen vehicle is stored before the scene loads, and the scene source is set before the load
// asks for it. Setup and lookup failures throw, so a broken scene stops a test at its cause.
inline std::string yardBuildFile() { return std::string(FARM_SOURCE_DIR) + "/tests/scenes/yard/build.json"; }
inline constexpr int kYardScene = 3;

struct YardWorld {
  Log::Capture log;
  World world;
  // Not owned here; it points at the store that installGame returns.
  PrefStore* store = nullptr;
  // The world is handed a bare pointer to this, so it is kept here for as long as scenes may be
  // loaded.
  std::unique_ptr<SceneFiles> scenes;

  explicit YardWorld(std::optional<int> myCar = 0, int width = 1280, int height = 720,
                     PlatformCode platform = PlatformCode::Android) {
    registerAllTypes();
    Log::setQuiet(true);
    world.screen() = {width, height};
    world.application().setPlatform(platform);
    store = &app::installGame(world, PrefStore::openInMemory());
    // Passing nullopt leaves the key unwritten, as for a player who has not chosen yet.
    if (myCar) store->setInt("myCar", *myCar);
    std::string error;
    auto build = BuildOrder::load(yardBuildFile(), error);
    if (!build) throw std::runtime_error(error);
    scenes = std::make_unique<SceneFiles>(std::move(*build));
    world.setSceneSource(scenes.get());
    game::createAdFacade(world);
    if (!world.loadSceneNow(kYardScene)) throw std::runtime_error("the yard did not load");
  }
  ~YardWorld() { Log::setQuiet(false); }

  // Throws instead of returning null, so callers can chain on the result.
  GameObject& at(const std::string& path) const {
    GameObject* o = world.findByPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  void frames(int n) { runFrames(world, n); }
  // The pedal stays down across frames until release() is called with the same name.
  void press(const std::string& pedal) {
    std::string error;
    if (!ui::press(world, "Canvas/Controls/" + pedal, &error)) throw std::runtime_error(error);
  }
  void release(const std::string& pedal) {
    std::string error;
    if (!ui::release(world, "Canvas/Controls/" + pedal, &error)) throw std::runtime_error(error);
  }
  int plays(std::string_view clip) const {
    int n = 0;
    for (const PlayRecord& r : Audio::of(const_cast<World&>(world)).plays()) n += r.clip == clip;
    return n;
  }
  // Compares the whole event text: "result" and "2" match "result 2" but not "result 20".
  int count(std::string_view kind, std::string_view details) const {
    int n = 0;
    for (const auto& e : log.eventsOf(kind)) n += e == std::string(kind) + " " + std::string(details);
    return n;
  }
};

}  // namespace farm::test
