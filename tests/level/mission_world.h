// The test mission scene (tests/scenes/level) loaded headless at a build index, with an
// in-memory progress store (or one the test gives), the UI installed and the ad facade
// made as the app makes it. Helpers read elements by object path and drive buttons.
#pragma once

#include <memory>
#include <string>

#include "ads/adstest.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "engine/ui/ui.h"
#include "level/game_controller.h"
#include "support/fixtures.h"
#include "support/level_flags.h"

namespace farm::test {

inline std::string levelBuildFile() { return std::string(FARM_SOURCE_DIR) + "/tests/scenes/level/build.json"; }

struct MissionWorld {
  LevelFlagsReset levelFlags;
  Log::Capture log;
  World world;
  PrefStore* store = nullptr;
  std::unique_ptr<SceneFiles> scenes;
  bool ran_ = false;

  // Loads the scene at `buildIndex`; `prepare` runs after the load, before the first frame.
  explicit MissionWorld(int buildIndex, PlatformCode platform = PlatformCode::DesktopEditor,
                        std::unique_ptr<PrefStore> prefs = nullptr, bool withFacade = true) {
    registerAllTypes();
    Log::setQuiet(true);
    world.application().setPlatform(platform);
    // The game's services, as the app installs them (physics and the GUI pass aside).
    ui::registerUiResources(world.resources());
    registerRenderResources(world.resources());
    registerAssetResources(world.resources());
    ui::installUi(world);
    Audio::of(world);
    RenderWorld::of(world);
    store = &world.add(prefs ? std::move(prefs) : PrefStore::openInMemory());
    std::string error;
    auto build = BuildOrder::load(levelBuildFile(), error);
    if (!build) throw std::runtime_error(error);
    scenes = std::make_unique<SceneFiles>(std::move(*build));
    world.setSceneSource(scenes.get());
    if (withFacade) game::createAdFacade(world);
    if (!world.loadSceneNow(buildIndex)) throw std::runtime_error("test mission scene did not load");
  }
  ~MissionWorld() { Log::setQuiet(false); }

  GameObject& at(const std::string& path) const {
    GameObject* o = world.findByPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  std::string text(const std::string& path) const { return at(path).getComponent<ui::Text>()->text; }
  bool active(const std::string& path) const { return at(path).activeInHierarchy(); }
  game::GameController& controller() const { return *at("Main Camera").getComponent<game::GameController>(); }

  void frames(int n) {
    runFrames(world, n);
    ran_ = ran_ || n > 0;
  }
  // Runs every frame whose scene time is at most `seconds` (the scene's first frame is at 0).
  void runTo(double seconds) {
    if (!ran_) frames(1);
    while (world.time().timeSinceLevelLoadAsDouble() + kFrame <= seconds + 1e-9) world.runFrame(kFrame);
  }
  // A finger tap on the element at `path`, with the frames its press and release take.
  void tap(const std::string& path) {
    std::string error;
    if (!ui::tap(world, path, &error)) throw std::runtime_error(error);
    frames(3);
  }
  // Plays the objective through until pausing is allowed.
  void runUntilStarted() {
    if (!ran_) frames(1);  // the flags are class-wide: the scene's first frame resets them
    for (int i = 0; i < 60 * 30 && !game::GameController::isstarted; ++i) world.runFrame(kFrame);
    if (!game::GameController::isstarted) throw std::runtime_error("the level never started");
  }
  void result(int id) { world.sendMessage(at("Main Camera"), "GameOverMessage", id); }

  // Clip paths played since the last clear of the log, in order.
  std::vector<std::string> sounds() const {
    std::vector<std::string> out;
    for (const auto& e : log.eventsOf("sound")) out.push_back(e.substr(6));
    return out;
  }
  std::vector<std::string> events(std::string_view kind) const { return log.eventsOf(kind); }
  int count(std::string_view kind, std::string_view details) const {
    int n = 0;
    for (const auto& e : log.eventsOf(kind)) n += e == std::string(kind) + " " + std::string(details);
    return n;
  }
};

}  // namespace farm::test
