// A World for the front end's behaviours: fourteen scenes made in code (the test fills the
// ones it needs), an in-memory store, sound recorded, the UI installed and an ad facade.
// Rows listed in `placeholders` report the placeholder's file, as the game's build does for
// levels not built yet.
#pragma once

#include <set>
#include <string>

#include "ads/adstest.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "level/progress_store.h"
#include "support/fixtures.h"

namespace farm::test {

class FrontEndScenes : public CodeScenes {
 public:
  std::set<int> placeholders;
  std::string sceneFile(int i) const override { return placeholders.count(i) ? "not_built.json" : "scene.json"; }
};

struct FrontEndWorld {
  Log::Capture log;
  World world;
  FrontEndScenes scenes;
  using Builder = CodeScenes::Builder;
  std::vector<Builder> builders = std::vector<Builder>(14, [](World&) {});

  FrontEndWorld() {
    registerAllTypes();
    Log::setQuiet(true);
    ui::installUi(world);
    Audio::of(world);
    world.add(PrefStore::openInMemory());
    for (int i = 0; i < 14; ++i)
      scenes.add("scene " + std::to_string(i), [this, i](World& w) { builders[static_cast<size_t>(i)](w); });
    world.setSceneSource(&scenes);
  }
  ~FrontEndWorld() { Log::setQuiet(false); }

  // Loads `index` and runs its first frame (every start).
  void open(int index) {
    if (!world.loadSceneNow(index)) throw std::runtime_error("fixture scene did not load");
    if (!game::adstest::Instance()) game::createAdFacade(world);
    runFrames(world, 1);
  }
  game::ProgressStore store() { return game::ProgressStore(world); }
  void frames(int n) { runFrames(world, n); }
  // Runs until `seconds` of scene time have passed.
  void runFor(double seconds) {
    const double until = world.time().timeSinceLevelLoadAsDouble() + seconds;
    while (world.time().timeSinceLevelLoadAsDouble() + kFrame <= until + 1e-9) world.runFrame(kFrame);
  }
  int count(std::string_view kind, std::string_view details) const {
    int n = 0;
    for (const auto& e : log.eventsOf(kind)) n += e == std::string(kind) + " " + std::string(details);
    return n;
  }
  std::vector<std::string> ads() const {
    std::vector<std::string> out;
    for (const auto& e : log.eventsOf("ad")) out.push_back(e.substr(3));
    return out;
  }
};

}  // namespace farm::test
